#pragma once

#include <optional>
#include <string_view>

namespace ombrel::effect {

// Reads a decibel text back into a level from 0 to 1. This is the one rule
// of every edition that reads texts:
// - "-oo" is 0;
// - a plain number of decibels at or below 0 (an optional '-', digits with an
//   optional '.', no exponent) is the largest level whose decibels
//   (decibelsOf) do not exceed it, and lie below 0 if the number is a zero
//   with a minus sign. dB2string cuts the decibels toward zero, so each of
//   its texts reads back as the largest level with that very text:
//   "0.000000" (and "0") exactly 1, "-0.00000" (and "-0") the largest level
//   below 1. A number below every level's decibels ("-1000") is 0;
// - spaces around the text and a "dB" after the number (spaces between
//   allowed) change nothing.
// Anything else gives nothing: an empty text, a text above 0 dB ("+6", "6",
// "0.5"), "-inf", "nan", an exponent, a decimal comma. The number is read in
// the C locale's form whatever the process's locale, and the reading runs
// under the default floating-point mode whatever the caller's.
std::optional<float> levelOfDecibelText(std::string_view text);

}  // namespace ombrel::effect
