#pragma once

namespace ombrel::fuzz {

// Checks a parameter display text against the rules every host relies on:
// "-oo", "+oo", "nan", or exactly 8 characters of an optional '-', digits,
// one '.' and digits. Stops the process if it breaks one.
void requireDisplayTextLayout(const char* text);

// Checks that the display text of a gain says what the gain is: "-oo" at or
// below zero, "+oo" and "nan" for those values, otherwise its decibels cut
// (never rounded) to the places the text has.
void requireDisplayTextOf(float gain, const char* text);

}  // namespace ombrel::fuzz
