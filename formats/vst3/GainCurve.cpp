#include "formats/vst3/GainCurve.h"

#include <algorithm>
#include <cstddef>

#include "dsp/FloatingPointMode.h"
#include "effect/HostValue.h"

namespace ombrel::vst3 {

void GainCurve::move(IParamValueQueue* points)
{
    const std::int32_t count = points ? points->getPointCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t offset = 0;
        double value = 0.0;
        if (points->getPoint(i, &offset, &value) == kResultOk)
            setValue(effect::gainOfHostValue(value));
    }
}

void GainCurve::setValue(double value)
{
    const dsp::DefaultFloatingPointMode ieeeMode;
    value_ = value;
    held_ = static_cast<float>(value);
}

void GainCurve::run(IParamValueQueue* points, effect::AllpassEngine& engine, const float* const* inputs,
                    float* const* outputs, std::int32_t frames)
{
    const auto end = static_cast<std::uint32_t>(frames);
    engine.begin(inputs, outputs);
    const std::int32_t count = points ? points->getPointCount() : 0;
    if (count == 0) {
        engine.hold(held_, end);
        engine.end();
        return;
    }
    const dsp::DefaultFloatingPointMode ieeeMode;  // for the curve's own arithmetic

    // The corner the frames are drawn up to, and the next one, which waits
    // until the point after it shows that nothing replaces its value.
    std::int32_t cornerOffset = -1;
    double cornerValue = value_;
    bool waiting = false;
    std::int32_t nextOffset = 0;
    double nextValue = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t offset = 0;
        double value = 0.0;
        if (points->getPoint(i, &offset, &value) != kResultOk)
            continue;
        offset = std::clamp(offset, 0, frames - 1);
        value = effect::gainOfHostValue(value);
        if (waiting && offset <= nextOffset) {
            nextValue = value;
            continue;
        }
        if (waiting) {
            ramp(engine, cornerOffset, cornerValue, nextOffset, nextValue);
            cornerOffset = nextOffset, cornerValue = nextValue;
        }
        waiting = true;
        nextOffset = offset, nextValue = value;
    }
    if (waiting) {
        ramp(engine, cornerOffset, cornerValue, nextOffset, nextValue);
        cornerOffset = nextOffset, cornerValue = nextValue;
    }
    value_ = cornerValue;
    held_ = static_cast<float>(cornerValue);
    engine.hold(held_, end);
    engine.end();
}

// Frames oa + 1 to ob, their gains written into the engine's room a stretch
// at a time; the loop over one stretch is plain enough for the compiler to
// run it on vectors.
void GainCurve::ramp(effect::AllpassEngine& engine, std::int32_t oa, double va, std::int32_t ob, double vb)
{
    if (va == vb) {
        engine.hold(static_cast<float>(vb), static_cast<std::uint32_t>(ob + 1));
        return;
    }
    const double span = static_cast<double>(ob - oa);
    const double rise = vb - va;
    for (std::int32_t s = oa + 1; s < ob;) {
        float* gains = engine.gatherRoom().data();
        const auto count =
            static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(ob - s), engine.gatherRoom().size()));
        for (std::int32_t i = 0; i < count; ++i)
            gains[i] = static_cast<float>(va + rise * (static_cast<double>(s + i - oa) / span));
        engine.gathered(static_cast<std::uint32_t>(count));
        s += count;
    }
    engine.gatherRoom()[0] = static_cast<float>(vb);
    engine.gathered(1);
}

}  // namespace ombrel::vst3
