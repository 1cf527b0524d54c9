#include "effect/DecibelReading.h"

#include <cmath>
#include <cstdint>

#include <fast_float/fast_float.h>

#include "dsp/Bits.h"
#include "dsp/FloatingPointMode.h"
#include "effect/DecibelText.h"

namespace ombrel::effect {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<float> levelOfDecibelText(std::string_view text)
{
    const dsp::DefaultFloatingPointMode ieeeMode;
    text = trimmed(text);
    if (text.ends_with("dB"))
        text = trimmed(text.substr(0, text.size() - 2));
    if (text == "-oo")
        return 0.0f;
    if (text.empty())
        return std::nullopt;
    double decibels = 0.0;
    const char* end = text.data() + text.size();
    // fast_float, not std::from_chars: the C++ runtime's reading would bring
    // its share of that runtime, and symbols of a newer C library, into the
    // modules.
    const auto [stop, error] = fast_float::from_chars(text.data(), end, decibels, fast_float::chars_format::fixed);
    if (error != std::errc() || stop != end || !std::isfinite(decibels) || decibels > 0.0)
        return std::nullopt;
    // The levels' decibels rise with their bit patterns, from zero (-inf dB)
    // to 1 (0 dB). dB2string cuts the decibels toward zero, so a level's text
    // stands for its decibels or a little more: the largest level at or below
    // the text's decibels has that text. "-0.00000" is below 0 dB.
    const bool belowZero = decibels == 0.0 && std::signbit(decibels);
    std::uint32_t low = 0, high = ombrel::bitCast<std::uint32_t>(1.0f);
    while (low < high) {
        const std::uint32_t middle = low + (high - low + 1) / 2;
        const double levelDecibels = decibelsOf(ombrel::bitCast<float>(middle));
        if (belowZero ? levelDecibels < decibels : levelDecibels <= decibels)
            low = middle;
        else
            high = middle - 1;
    }
    return ombrel::bitCast<float>(low);
}

}  // namespace ombrel::effect
