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

// For each channel whose input in this block is all +0.0 and whose cascade
// rests, the output it gives for every sample of the block. Reads only the
// inputs and the cascades. Needs the default floating-point mode, like the
// frame loops.
struct RestingChannels {
    std::optional<float> y1, y2;
};
RestingChannels findRestingChannels(const StereoFrames& run);

// Writes a block in which both channels rest, y1 and y2 being their resting
// outputs: the gain read for every output sample, channel 1 before channel 2
// in each frame, as the frame loops do.
void writeRestingBlock(const StereoFrames& run, float y1, float y2);

}  // namespace ombrel::dsp
