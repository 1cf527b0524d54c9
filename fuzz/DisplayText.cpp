/*
 * Recomputes what a gain's text should say and stops through `require` at the first mismatch. The
 * layout check comes first because the numeric comparison relies on it: counting places needs the
 * '.' to be there.
 */
#include "fuzz/DisplayText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/FloatingPointMode.h"
#include "fuzz/LoadedModule.h"

namespace ombrel::fuzz {

void requireDisplayTextLayout(const char* text)
{
    if (!std::strcmp(text, "-oo") || !std::strcmp(text, "+oo") || !std::strcmp(text, "nan"))
        return;
    require(std::strlen(text) == 8, "a numeric display text has 8 characters");
    const char* p = text + (text[0] == '-' ? 1 : 0);
    int digitsBefore = 0, points = 0;
    for (; *p; ++p) {
        if (*p == '.')
            ++points;
        else
            require(*p >= '0' && *p <= '9', "a display text has only digits, '-' and '.'");
        if (!points)
            ++digitsBefore;
    }
    require(points == 1 && digitsBefore >= 1, "a display text has one '.' after a digit");
}

void requireDisplayTextOf(float gain, const char* text)
{
    requireDisplayTextLayout(text);
    // Needed before the comparisons: with denormals-are-zero on, a tiny positive gain would
    // compare as zero.
    const dsp::DefaultFloatingPointMode ieeeMode;  // the host's mode may be any
    if (std::isnan(gain)) {
        require(!std::strcmp(text, "nan"), "NaN shows as nan");
        return;
    }
    // Takes -infinity too, so only +infinity reaches the next case.
    if (gain <= 0.0f) {
        require(!std::strcmp(text, "-oo"), "a gain at or below zero shows as -oo");
        return;
    }
    if (std::isinf(gain)) {
        require(!std::strcmp(text, "+oo"), "+infinity shows as +oo");
        return;
    }
    // Both steps round to float, which can change the last digit: 0.5 gives -6.0206003, cut to
    // -6.02060, where doubles alone give -6.0205999, cut to -6.02059.
    const float logarithm = static_cast<float>(std::log10(static_cast<double>(gain)));
    const double decibels = static_cast<float>(static_cast<double>(logarithm) * 20.0);
    const double shown = std::strtod(text, nullptr);
    require((text[0] == '-') == (decibels < 0.0), "the text has the sign of the decibels");
    const int places = static_cast<int>(std::strlen(std::strchr(text, '.') + 1));
    // Compares magnitudes, so cutting goes toward zero for either sign; 1e-9 absorbs rounding in
    // the parsed decimal.
    const double cut = std::fabs(decibels) - std::fabs(shown);
    const double step = std::pow(10.0, -places);
    require(cut > -1e-9 && cut < step + 1e-9, "the text is the decibels cut to its places");
}

}  // namespace ombrel::fuzz
