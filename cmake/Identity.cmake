# Ombrel Demo's identity and its parameter's facts, declared once, for every
# format. CMake writes them into core/effect/Identity.h (from Identity.h.in),
# the LV2 bundle's Turtle and the packages; the version is the project's.
# Each format keeps only its own IDs, in its folder.
set(OMBREL_EFFECT_NAME "Ombrel Demo")
set(OMBREL_MAKER_NAME "Ombrel Audio")
set(OMBREL_MAKER_HOMEPAGE "https://www.ombrel.example/")
set(OMBREL_MAKER_EMAIL "packages@ombrel.example")
# The licence of LICENSE, by its URI.
set(OMBREL_LICENSE_URI "http://opensource.org/licenses/MIT")
# What a host shows of the effect: a line (also the CLAP description), then a
# paragraph.
set(OMBREL_EFFECT_SUMMARY "A stereo all-pass phase effect with one gain")
set(OMBREL_EFFECT_DESCRIPTION "Passes each channel through eight identical second-order all-pass sections: the magnitude stays flat and only the phase turns, delaying low frequencies by up to about 36 ms. The filtered signal is then scaled by one gain. The coefficients are fixed and do not follow the sample rate.")
set(OMBREL_NUM_INPUTS 2)
set(OMBREL_NUM_OUTPUTS 2)
# The one parameter: a linear factor on both channels, shown in decibels.
set(OMBREL_PARAMETER_NAME "Gain")
set(OMBREL_PARAMETER_LABEL "dB")
set(OMBREL_PARAMETER_DEFAULT 1.0)
set(OMBREL_PARAMETER_MINIMUM 0.0)
set(OMBREL_PARAMETER_MAXIMUM 1.0)
set(OMBREL_PARAMETER_DESCRIPTION "Linear gain on both channels after the all-pass network, from 0 (silence) to 1 (unity), shown in decibels")
# The audio channels, each with its own all-pass network.
set(OMBREL_INPUT_DESCRIPTION "Audio input of one channel")
set(OMBREL_OUTPUT_DESCRIPTION "That channel's input through the all-pass network, times the gain")
