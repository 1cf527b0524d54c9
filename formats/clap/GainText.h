#pragma once

#include <cstdint>
#include <optional>

namespace ombrel::clap {

// The text hosts show for the gain: the VST 2 edition's decibel text and
// " dB" ("-6.02060 dB", "-oo dB"). Writes it with its terminator if it fits
// in `capacity` bytes, and nothing otherwise. Call under the default
// floating-point mode.
bool writeGainText(float gain, char* buffer, std::uint32_t capacity);

// Reads a text of writeGainText, or a number of decibels up to 0 as a user
// types it ("-6", "-6.5 dB", "-oo"), back into the gain, whatever the
// locale. Of the floats near the exact gain it returns the one whose text is
// the text read, so each of writeGainText's texts comes back as itself.
// Nothing above 0 dB and nothing but a number and " dB". Call under the
// default floating-point mode.
std::optional<double> readGainText(const char* text);

}  // namespace ombrel::clap
