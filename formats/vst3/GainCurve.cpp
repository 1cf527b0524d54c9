#include "vst3/GainCurve.h"

#include <algorithm>
#include <cmath>

#include "dsp/FloatingPointMode.h"
#include "dsp/StereoBlock.h"

namespace ombrel::vst3 {

double GainCurve::clamped(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

void GainCurve::move(IParamValueQueue* points)
{
    const std::int32_t count = points ? points->getPointCount() : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t offset = 0;
        double value = 0.0;
        if (points->getPoint(i, &offset, &value) == kResultOk)
            setValue(clamped(value));
    }
}

void GainCurve::setValue(double value)
{
    const dsp::DefaultFloatingPointMode ieeeMode;
    value_ = value;
    held_ = static_cast<float>(value);
}

void GainCurve::run(IParamValueQueue* points, dsp::StereoCascades& cascades, const float* const* inputs,
                    float* const* outputs, std::int32_t frames)
{
    cascades_ = &cascades;
    inputs_[0] = inputs[0], inputs_[1] = inputs[1];
    outputs_[0] = outputs[0], outputs_[1] = outputs[1];
    done_ = 0;
    gathered_ = 0;

    const std::int32_t count = points ? points->getPointCount() : 0;
    if (count == 0) {
        hold(held_, frames);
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
        value = clamped(value);
        if (waiting && offset <= nextOffset) {
            nextValue = value;
            continue;
        }
        if (waiting) {
            ramp(cornerOffset, cornerValue, nextOffset, nextValue);
            cornerOffset = nextOffset, cornerValue = nextValue;
        }
        waiting = true;
        nextOffset = offset, nextValue = value;
    }
    if (waiting) {
        ramp(cornerOffset, cornerValue, nextOffset, nextValue);
        cornerOffset = nextOffset, cornerValue = nextValue;
    }
    value_ = cornerValue;
    held_ = static_cast<float>(cornerValue);
    hold(held_, frames);
    flush();
}

// Frames oa + 1 to ob, gathered a chunk at a time; the loop over one chunk
// is plain enough for the compiler to run it on vectors.
void GainCurve::ramp(std::int32_t oa, double va, std::int32_t ob, double vb)
{
    if (va == vb) {
        hold(static_cast<float>(vb), ob + 1);
        return;
    }
    const double span = static_cast<double>(ob - oa);
    const double rise = vb - va;
    for (std::int32_t s = oa + 1; s < ob;) {
        const std::int32_t count = std::min(ob - s, kChunkFrames - gathered_);
        float* gains = gains_ + gathered_;
        for (std::int32_t i = 0; i < count; ++i)
            gains[i] = static_cast<float>(va + rise * (static_cast<double>(s + i - oa) / span));
        gathered_ += count;
        s += count;
        if (gathered_ == kChunkFrames)
            flush();
    }
    gains_[gathered_++] = static_cast<float>(vb);
    if (gathered_ == kChunkFrames)
        flush();
}

// The frames up to `end` at one gain: they fill up the frames gathered so
// far, and the rest go to the block routine at once.
void GainCurve::hold(float gain, std::int32_t end)
{
    std::int32_t frames = end - done_ - gathered_;
    while (gathered_ > 0 && frames > 0) {
        gains_[gathered_++] = gain;
        --frames;
        if (gathered_ == kChunkFrames)
            flush();
    }
    if (frames <= 0)
        return;
    const float* in[] = {inputs_[0] + done_, inputs_[1] + done_};
    float* out[] = {outputs_[0] + done_, outputs_[1] + done_};
    dsp::processBlock(*cascades_, dsp::GainSource::held(gain), in, out, frames,
                      dsp::OutputRule::SubnormalAsZero);
    done_ += frames;
}

void GainCurve::flush()
{
    if (gathered_ == 0)
        return;
    const float* in[] = {inputs_[0] + done_, inputs_[1] + done_};
    float* out[] = {outputs_[0] + done_, outputs_[1] + done_};
    dsp::processBlock(*cascades_, dsp::GainSource::perFrame(gains_), in, out, gathered_,
                      dsp::OutputRule::SubnormalAsZero);
    done_ += gathered_;
    gathered_ = 0;
}

}  // namespace ombrel::vst3
