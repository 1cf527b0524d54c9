#pragma once

#include <optional>

#include "dsp/FrameKernels.h"

namespace ombrel::dsp {

// After a sound a cascade's state decays into one that a +0.0 input sample
// leaves bitwise as it is. From there every further +0.0 sample gives the same
// output and the same state again, so a silent block needs no filtering: each
// output sample is that fixed output times the gain.

// The output the cascade gives for every +0.0 sample from now on, if one such
// sample leaves its state bitwise unchanged; otherwise none.
std::optional<float> restingOutput(const AllpassCascade& cascade);

// If both inputs of the block are all +0.0 and both cascades are resting,
// writes the block (the gain read for every output sample, channel 1 before
// channel 2 in each frame) and returns true. Otherwise touches nothing and
// returns false. Needs the default floating-point mode, like the frame loops.
bool writeRestingBlock(const StereoFrames& run);

}  // namespace ombrel::dsp
