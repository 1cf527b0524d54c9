#pragma once

#include <optional>

#include "dsp/FrameKernels.h"

namespace ombrel::dsp {

// After a sound a cascade's state decays into one that a zero input sample
// leaves bitwise as it is. From there every further such sample gives the same
// output and the same state again, so a silent block needs no filtering: each
// output sample is that fixed output times the gain.

// The output the cascade gives for every `zero` (+0.0 or -0.0) input sample
// from now on, if one such sample leaves its state bitwise unchanged;
// otherwise none. Needs the default floating-point mode, like the frame loops.
std::optional<float> restingOutput(const AllpassCascade& cascade, float zero);

// What has been proven of one channel's rest, for silence of +0.0 ([0]) and
// of -0.0 ([1]): that one such sample leaves the state unchanged, and the
// output it gives. It holds until the state moves.
struct ChannelRest {
    bool proven[2] = {false, false};
    float output[2] = {0.0f, 0.0f};
};

// Writes a block in which both channels rest, y1 and y2 being their resting
// outputs: the gain read for every output sample, in frame order, channel 1
// before channel 2, as the frame loops do.
void writeRestingBlock(const StereoFrames& run, float y1, float y2);

}  // namespace ombrel::dsp
