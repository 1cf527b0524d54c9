/*
 * Packs a gain behind a caller's header and unpacks it again, moving the bits by shifts so that
 * the layout does not depend on the processor's byte order.
 */
#include "effect/GainStateBytes.h"

#include <algorithm>

#include "dsp/Bits.h"
#include "effect/Identity.h"

namespace ombrel::effect {

namespace {

constexpr std::size_t kGainBytes = 8;

}  // namespace

std::optional<double> readGainState(std::span<const unsigned char> state, std::span<const unsigned char> header)
{
    // The size must be compared first: std::equal reads as many bytes of the state as the header
    // has.
    if (state.size() != header.size() + kGainBytes || !std::equal(header.begin(), header.end(), state.begin()))
        return std::nullopt;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kGainBytes; ++i)
        bits |= std::uint64_t{state[header.size() + i]} << (8 * i);
    const double gain = ombrel::bitCast<double>(bits);
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(gain >= kParameterMinimum && gain <= kParameterMaximum))
        return std::nullopt;
    return gain;
}

void writeGainState(std::span<unsigned char> state, std::span<const unsigned char> header, double gain)
{
    std::copy(header.begin(), header.end(), state.begin());
    const auto bits = ombrel::bitCast<std::uint64_t>(gain);
    // A gain of 1.0 has the bits 0x3FF0000000000000, so its last two bytes are F0, 3F.
    for (std::size_t i = 0; i < kGainBytes; ++i)
        state[header.size() + i] = static_cast<unsigned char>(bits >> (8 * i));
}

}  // namespace ombrel::effect
