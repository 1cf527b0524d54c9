#pragma once

#include <optional>
#include <string_view>

namespace ombrel::effect {

// Reads a decibel text back into a level from 0 to 1: "-oo" (or "-inf") is
// 0, a number of decibels at or below 0 the largest level whose decibels do
// not exceed it, so that each of dB2string's texts reads back as a level
// with that very text. Spaces around the text and a "dB" after it are
// allowed; the number is read in the C locale's form whatever the process's
// locale. Anything else, and a text above 0 dB, gives nothing. Runs under
// the default floating-point mode whatever the caller's.
std::optional<float> levelOfDecibelText(std::string_view text);

}  // namespace ombrel::effect
