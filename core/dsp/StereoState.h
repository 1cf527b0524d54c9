#pragma once

#include "dsp/AllpassCascade.h"

namespace ombrel::dsp {

// Both cascades' state as the frame loops keep it: w[n-2] of every section in
// `older`, w[n-1] in `newer`, each as eight pairs {channel 1, channel 2}.
// Section k's pair starts at lane 2 * pairOf(k), so that pairs 2r and 2r + 1
// hold sections r and r + 4: one four-lane register of the AVX2 loop.
struct StereoState {
    alignas(32) double older[16] = {};
    alignas(32) double newer[16] = {};
};

constexpr int pairOf(int section) { return 2 * (section % 4) + section / 4; }

// One channel's cascade (0 or 1), read from or written into its lanes.
AllpassCascade cascadeOf(const StereoState& state, int channel);
void setCascade(StereoState& state, int channel, const AllpassCascade& cascade);

// A channel whose state holds a NaN or an infinity starts again from zero,
// as AllpassCascade::processSample does before it filters.
void restartIfNotFinite(StereoState& state);

// Whether every state value of the channel is subnormal or zero: only such a
// state can be left unchanged by a zero input sample.
bool isQuiet(const StereoState& state, int channel);

}  // namespace ombrel::dsp
