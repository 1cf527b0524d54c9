/*
 * Converts one channel between a cascade's own order, each section's older and newer value side by
 * side, and its interleaved lanes, and checks that channel's values for restarting and for rest.
 */
#include "dsp/StereoState.h"

#include <cstdint>

#include "dsp/Bits.h"

namespace ombrel::dsp {

AllpassCascade cascadeOf(const StereoState& state, int channel)
{
    AllpassCascade cascade;
    for (int k = 0; k < AllpassCascade::kSections; ++k) {
        // Section 5 has pairOf 3, so channel 1's values 10 and 11 come from lane 7 of older and
        // newer.
        cascade.state()[2 * k] = state.older[2 * pairOf(k) + channel];
        cascade.state()[2 * k + 1] = state.newer[2 * pairOf(k) + channel];
    }
    return cascade;
}

void setCascade(StereoState& state, int channel, const AllpassCascade& cascade)
{
    for (int k = 0; k < AllpassCascade::kSections; ++k) {
        state.older[2 * pairOf(k) + channel] = cascade.state()[2 * k];
        state.newer[2 * pairOf(k) + channel] = cascade.state()[2 * k + 1];
    }
}

void restartIfNotFinite(StereoState& state)
{
    for (int channel = 0; channel < 2; ++channel) {
        AllpassCascade cascade = cascadeOf(state, channel);
        if (!cascade.hasFiniteState())
            setCascade(state, channel, AllpassCascade());
    }
}

bool isQuiet(const StereoState& state, int channel)
{
    // A zero exponent field means zero or subnormal, so one normal, infinite or NaN value among
    // the channel's lanes leaves a bit set.
    constexpr std::uint64_t exponent = 0x7FF0000000000000;
    std::uint64_t exponents = 0;
    for (int lane = channel; lane < 16; lane += 2)
        exponents |= (ombrel::bitCast<std::uint64_t>(state.older[lane]) | ombrel::bitCast<std::uint64_t>(state.newer[lane])) &
                     exponent;
    return exponents == 0;
}

}  // namespace ombrel::dsp
