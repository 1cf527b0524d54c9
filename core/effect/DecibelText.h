#pragma once

#include <optional>
#include <string_view>

namespace ombrel::effect {

// Writes the decibel text of a linear level: "-oo" at or below zero,
// otherwise the 8-character text of float2string. `text` must hold 9 bytes;
// nothing is written after the terminator.
void dB2string(float value, char* text);

// Writes `value` as exactly 8 characters (for magnitudes below 10^6) plus a
// terminator: an optional '-', the integer digits, '.', and as many decimal
// places as fit, cut off rather than rounded. NaN gives "nan", the
// infinities "+oo" and "-oo". `text` must hold 9 bytes.
void float2string(float value, char* text);

// Reads a decibel text back into a level from 0 to 1: "-oo" (or "-inf") is
// 0, a number of decibels at or below 0 the largest level whose decibels do
// not exceed it, so that each of dB2string's texts reads back as a level
// with that very text. Spaces around the text and a "dB" after it are
// allowed; the number is read in the C locale's form whatever the process's
// locale. Anything else, and a text above 0 dB, gives nothing. Runs under
// the default floating-point mode whatever the caller's.
std::optional<float> levelOfDecibelText(std::string_view text);

}  // namespace ombrel::effect
