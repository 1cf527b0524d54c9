#pragma once

#include <cstdint>

#include "dsp/BlockPath.h"
#include "dsp/GainSource.h"
#include "dsp/OutputRule.h"
#include "dsp/StereoCascades.h"

namespace ombrel::dsp {

// Runs one stereo block: channel 1 through cascades' channel-1 cascade,
// channel 2 through its channel-2 cascade, each filtered sample times the
// gain that `gain` gives for it: the held value, its frame's value, or the
// live value as it stands at that very sample. Outputs are overwritten, never
// added to. Both inputs of a frame are read before either output of that
// frame is written, so any output buffer may alias any input buffer. A frame
// count of zero or less does nothing. Each output float is written as
// `output` says (OutputRule.h). Runs fastestPath(); every path gives the same
// bits, however a stream is cut into blocks.
void processBlock(StereoCascades& cascades, GainSource gain, const float* const* inputs, float* const* outputs,
                  std::int32_t sampleFrames, OutputRule output = OutputRule::Defined);

// The same on the given path; a path this CPU does not support runs Plain.
void processBlock(BlockPath path, StereoCascades& cascades, GainSource gain, const float* const* inputs,
                  float* const* outputs, std::int32_t sampleFrames, OutputRule output = OutputRule::Defined);

}  // namespace ombrel::dsp
