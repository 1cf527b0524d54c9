#pragma once

#include <cstdint>

#include "dsp/StereoCascades.h"
#include "interfaces/vst3/ProcessorInterfaces.h"

namespace ombrel::vst3 {

// The gain of the audio thread, sample-accurate: the points of a block's
// parameter queue are the corners of a straight-line curve that starts at
// the value the previous block ended on, placed one frame before the block.
// Between corners (oa, va) and (ob, vb) frame s gets
//   s == ob ? vb : va + (vb - va) * (double(s - oa) / double(ob - oa)),
// rounded once to float; after the last point the value holds. Offsets are
// clamped into the block; a point at or before the previous one's offset
// replaces that point's value; values are clamped to 0 to 1, NaN read as 0.
// Only the audio thread uses it; it runs its own arithmetic under the default
// floating-point mode.
class GainCurve {
public:
    // A value as the curve takes it: clamped to 0 to 1, NaN as 0.
    static double clamped(double value);

    double value() const { return value_; }
    void setValue(double value);

    // Runs a block of `frames` (at least 1) through the block routine with
    // the gain the queue's points draw; `points` may be null (the value holds).
    void run(IParamValueQueue* points, dsp::StereoCascades& cascades, const float* const* inputs,
             float* const* outputs, std::int32_t frames);

    // A block without frames: the value only moves to the last point's.
    void move(IParamValueQueue* points);

private:
    // Frames gathered with their gains before they go to the block routine
    // together: never a block of one frame for a ramp.
    static constexpr std::int32_t kChunkFrames = 512;

    void ramp(std::int32_t oa, double va, std::int32_t ob, double vb);
    void hold(float gain, std::int32_t end);
    void flush();

    double value_ = 1.0;
    float held_ = 1.0f;  // value_ as a float

    // The block being run: its frames up to `done_` are through the routine,
    // the `gathered_` after them wait in `gains_`.
    dsp::StereoCascades* cascades_ = nullptr;
    const float* inputs_[2] = {};
    float* outputs_[2] = {};
    std::int32_t done_ = 0;
    std::int32_t gathered_ = 0;
    float gains_[kChunkFrames] = {};
};

}  // namespace ombrel::vst3
