#pragma once

#include <cstdint>

#include "effect/AllpassEngine.h"
#include "interfaces/vst3/ProcessorInterfaces.h"

namespace ombrel::vst3 {

// The reader of a block's parameter points, sample-accurate: the points are
// the corners of a straight-line curve that starts at the value the previous
// block ended on, placed one frame before the block. Between corners
// (oa, va) and (ob, vb) frame s gets
//   s == ob ? vb : va + (vb - va) * (double(s - oa) / double(ob - oa)),
// rounded once to float; after the last point the value holds. Offsets are
// clamped into the block; a point at or before the previous one's offset
// replaces that point's value; values are taken as the core takes a host's
// (effect::gainOfHostValue). The frames go through the engine with their
// gains. Only the audio thread uses it; it runs its own arithmetic under the
// default floating-point mode.
class GainCurve {
public:
    double value() const { return value_; }
    void setValue(double value);

    // Runs a block of `frames` (at least 1) through `engine` with the gain the
    // queue's points draw; `points` may be null (the value holds).
    void run(IParamValueQueue* points, effect::AllpassEngine& engine, const float* const* inputs,
             float* const* outputs, std::int32_t frames);

    // A block without frames: the value only moves to the last point's.
    void move(IParamValueQueue* points);

private:
    static void ramp(effect::AllpassEngine& engine, std::int32_t oa, double va, std::int32_t ob, double vb);

    double value_ = 1.0;
    float held_ = 1.0f;  // value_ as a float
};

}  // namespace ombrel::vst3
