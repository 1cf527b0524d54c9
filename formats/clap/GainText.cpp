#include "clap/GainText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "effect/DecibelText.h"

namespace ombrel::clap {

namespace {

constexpr std::string_view kUnit = " dB";
constexpr std::size_t kLongestText = 8 + kUnit.size();  // dB2string's 8 characters and the unit

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Whether dB2string's text of `gain` is `number` written out to its 8
// characters: "-6" stands for "-6.00000", "-6.5" for "-6.50000".
bool textIs(float gain, std::string_view number)
{
    char text[9];
    effect::dB2string(gain, text);
    const std::string_view written(text);
    if (!written.starts_with(number))
        return false;
    std::string_view rest = written.substr(number.size());
    if (number.find('.') == std::string_view::npos && !rest.empty()) {
        if (rest.front() != '.')
            return false;
        rest.remove_prefix(1);
    }
    return rest.find_first_not_of('0') == std::string_view::npos;
}

// Half a unit of the last decimal place of `number` written out to
// dB2string's 8 characters (a sign, the integer digits, '.', the places).
double halfLastPlace(std::string_view number)
{
    constexpr double kHalfUnits[] = {0.5, 0.05, 0.005, 5e-4, 5e-5, 5e-6, 5e-7};
    const std::size_t integerDigits = std::min(number.find('.'), number.size()) - (number[0] == '-' ? 1 : 0);
    const std::size_t used = (number[0] == '-' ? 1 : 0) + integerDigits + 1;
    const std::size_t places = used < 8 ? std::min<std::size_t>(8 - used, 6) : 0;
    return kHalfUnits[places];
}

}  // namespace

bool writeGainText(float gain, char* buffer, std::uint32_t capacity)
{
    char text[kLongestText + 1];
    effect::dB2string(gain, text);
    std::strcat(text, kUnit.data());
    const std::size_t length = std::strlen(text);
    if (!buffer || capacity < length + 1)
        return false;
    std::memcpy(buffer, text, length + 1);
    return true;
}

std::optional<double> readGainText(const char* text)
{
    if (!text)
        return std::nullopt;
    std::string_view number = trimmed(text);
    if (number.ends_with(kUnit.substr(1)))
        number = trimmed(number.substr(0, number.size() - kUnit.size() + 1));
    if (number == "-oo")
        return 0.0;
    double decibels = 0.0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, decibels, std::chars_format::fixed);
    if (number.empty() || error != std::errc() || stop != end || !std::isfinite(decibels) || decibels > 0.0)
        return std::nullopt;
    // A zero is 0 dB, unless written out as the text of the gains just
    // below 1.
    if (decibels == 0.0 && number != "-0.00000")
        return 1.0;

    // A text stands for every gain whose text it is: the text cuts off its
    // last digit, so those gains lie below the number, up to one unit of its
    // last place. The float nearest the middle of them, or a neighbour
    // whose text it is.
    const double exact = std::pow(10.0, decibels / 20.0);
    const float middle = static_cast<float>(std::pow(10.0, (decibels - halfLastPlace(number)) / 20.0));
    float below = middle, above = middle;
    for (int step = 0; step <= 4; ++step) {
        if (textIs(below, number))
            return below;
        if (above <= 1.0f && textIs(above, number))
            return above;
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, 2.0f);
    }
    return exact;
}

}  // namespace ombrel::clap
