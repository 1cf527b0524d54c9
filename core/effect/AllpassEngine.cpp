/*
 * Feeds a block to the block routine in frame order. Stretches at a held gain go straight through,
 * while frames with their own gains wait until 512 are there or end() runs them. All calls share
 * the position kept in done_ and gathered_, so begin() must reset it first.
 */
#include "effect/AllpassEngine.h"

#include <algorithm>
#include <limits>



namespace ombrel::effect {

void AllpassEngine::run(const float* const* inputs, float* const* outputs, std::uint32_t frames)
{
    begin(inputs, outputs);
    hold(gain_, frames);
    end();
}

void AllpassEngine::begin(const float* const* inputs, float* const* outputs)
{
    inputs_[0] = inputs[0], inputs_[1] = inputs[1];
    outputs_[0] = outputs[0], outputs_[1] = outputs[1];
    done_ = 0;
    gathered_ = 0;
}

// The frames up to `to` fill up the frames gathered so far, if any; the
// rest go to the block routine at once.
void AllpassEngine::hold(float gain, std::uint32_t to)
{
    gain_ = gain;
    if (gathered_ > 0) {
        gather(gain, std::min(to, done_ + kGatheredFrames));
        // With done_ 0 and 500 frames waiting, `to` 505 leaves 505 waiting; `to` 2000 fills and
        // runs 512, and the other 1488 go on below.
        if (gathered_ > 0)
            return;
    }
    // The routine takes a signed count: 4294967295 frames go as 2147483647 twice, then 1.
    constexpr std::uint32_t kLongest = std::numeric_limits<std::int32_t>::max();
    while (done_ < to) {
        const std::uint32_t frames = std::min(to - done_, kLongest);
        const float* in[] = {inputs_[0] + done_, inputs_[1] + done_};
        float* out[] = {outputs_[0] + done_, outputs_[1] + done_};
        dsp::processBlock(cascades_, dsp::GainSource::held(gain), in, out, static_cast<std::int32_t>(frames),
                          dsp::OutputRule::SubnormalAsZero);
        done_ += frames;
    }
}

void AllpassEngine::gather(float gain, std::uint32_t to)
{
    gain_ = gain;
    // A full buffer runs inside gathered(), which moves done_ up and empties gathered_, so `from`
    // still equals their sum.
    for (std::uint32_t from = done_ + gathered_; from < to;) {
        const std::uint32_t frames = std::min(to - from, kGatheredFrames - gathered_);
        std::fill_n(gains_ + gathered_, frames, gain);
        gathered(frames);
        from += frames;
    }
}

void AllpassEngine::gathered(std::uint32_t count)
{
    gathered_ += count;
    if (gathered_ == kGatheredFrames)
        runGathered();
}

void AllpassEngine::end()
{
    runGathered();
}

void AllpassEngine::runGathered()
{
    if (gathered_ == 0)
        return;
    const float* in[] = {inputs_[0] + done_, inputs_[1] + done_};
    float* out[] = {outputs_[0] + done_, outputs_[1] + done_};
    dsp::processBlock(cascades_, dsp::GainSource::perFrame(gains_), in, out, static_cast<std::int32_t>(gathered_),
                      dsp::OutputRule::SubnormalAsZero);
    done_ += gathered_;
    gathered_ = 0;
}

}  // namespace ombrel::effect
