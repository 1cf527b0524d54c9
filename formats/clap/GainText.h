#pragma once

#include <cstdint>
#include <optional>

namespace ombrel::clap {

// The text hosts show for the gain: the VST 2 edition's decibel text and
// " dB" ("-6.02060 dB", "-oo dB"). Writes it with its terminator if it fits
// in `capacity` bytes, and nothing otherwise. Call under the default
// floating-point mode.
bool writeGainText(float gain, char* buffer, std::uint32_t capacity);

// Reads a gain text back by the core's rule (effect::levelOfDecibelText):
// each of writeGainText's texts as the largest gain with that very text,
// "0.000000 dB" as 1 and "-oo dB" as 0, a number of decibels up to 0 as a
// user types it ("-6", "-6.5 dB"); nothing for a null text. Call under the
// default floating-point mode: the gain is widened to a double here.
std::optional<double> readGainText(const char* text);

}  // namespace ombrel::clap
