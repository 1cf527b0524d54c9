# Ombrel Demo's identity and its parameter's facts, declared once, for every
# format. CMake writes them into core/effect/Identity.h (from Identity.h.in),
# the LV2 bundle's Turtle and the packages; the version is the project's.
# Each format keeps only its own IDs, in its folder.
set(OMBREL_EFFECT_NAME "Ombrel Demo")
set(OMBREL_MAKER_NAME "Ombrel Audio")
set(OMBREL_MAKER_HOMEPAGE "https://www.ombrel.example/")
set(OMBREL_NUM_INPUTS 2)
set(OMBREL_NUM_OUTPUTS 2)
# The one parameter: a linear factor on both channels, shown in decibels.
set(OMBREL_PARAMETER_NAME "Gain")
set(OMBREL_PARAMETER_LABEL "dB")
set(OMBREL_PARAMETER_DEFAULT 1.0)
set(OMBREL_PARAMETER_MINIMUM 0.0)
set(OMBREL_PARAMETER_MAXIMUM 1.0)
