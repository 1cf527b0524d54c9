#pragma once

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

// The decibels dB2string writes for a level above zero, before it cuts them
// to text. Needs the default floating-point mode.
float decibelsOf(float level);

}  // namespace ombrel::effect
