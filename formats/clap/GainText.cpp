/*
 * Composes the gain's text in a local array sized for the longest one and only then looks at the
 * host's buffer, so a failed write leaves that buffer untouched.
 */
#include "formats/clap/GainText.h"

#include <cstring>
#include <string_view>

#include "effect/DecibelReading.h"
#include "effect/DecibelText.h"

namespace ombrel::clap {

namespace {

constexpr std::string_view kUnit = " dB";
constexpr std::size_t kLongestText = 8 + kUnit.size();  // dB2string's 8 characters and the unit

}  // namespace

bool writeGainText(float gain, char* buffer, std::uint32_t capacity)
{
    char text[kLongestText + 1];
    effect::dB2string(gain, text);
    // strcat needs a terminator, which a view does not promise; kUnit has one because it views a
    // whole literal.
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
    const std::optional<float> gain = effect::levelOfDecibelText(text);
    if (!gain)
        return std::nullopt;
    return *gain;
}

}  // namespace ombrel::clap
