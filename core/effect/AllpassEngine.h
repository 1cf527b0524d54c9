#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "dsp/StereoBlock.h"
#include "dsp/StereoCascades.h"
#include "effect/Identity.h"

namespace ombrel::effect {

// The effect as every edition runs it: its two cascades, the gain its last
// frame was processed at, and the block routine between them. A wrapper
// only translates its format's calls into these; this is the one place that
// chooses the block routine's gain source and output rule for an edition:
// the VST 2 edition's live gain writes the defined floats, every other
// block a subnormal output float as a zero of its sign.
//
// A block in which the gain changes is run in order: begin(), then its
// frames with hold() and gather() (or gatherRoom() and gathered() for gains
// computed one by one) up to its last frame, then end(). Frames gathered go
// to the block routine together, each with its own gain, so that a change
// of gain does not cut the block; a held gain goes at once, however long,
// in stretches the block routine can count. Only the audio thread uses it.
class AllpassEngine {
public:
    // Silence again; the gain stays.
    void restart() { cascades_ = {}; }
    const dsp::StereoCascades& cascades() const { return cascades_; }

    float gain() const { return gain_; }
    void setGain(float gain) { gain_ = gain; }

    // A whole block at gain(), of any 32-bit length.
    void run(const float* const* inputs, float* const* outputs, std::uint32_t frames);

    // A block with the gain read anew for every output sample from `gain`,
    // which another thread may set while it runs, and the defined floats
    // written out (the VST 2 edition's).
    void runLive(const std::atomic<float>& gain, const float* const* inputs, float* const* outputs,
                 std::int32_t frames)
    {
        dsp::processBlock(cascades_, dsp::GainSource::live(gain), inputs, outputs, frames);
    }

    void begin(const float* const* inputs, float* const* outputs);
    // The frames from the last one given up to `to` (not included) at `gain`,
    // which gain() then is.
    void hold(float gain, std::uint32_t to);
    void gather(float gain, std::uint32_t to);
    // Room for the gains of the next frames, at least one; gathered(count)
    // takes the first `count` of them as those frames' gains.
    std::span<float> gatherRoom() { return {gains_ + gathered_, kGatheredFrames - gathered_}; }
    void gathered(std::uint32_t count);
    void end();

private:
    static constexpr std::uint32_t kGatheredFrames = 512;

    void runGathered();

    dsp::StereoCascades cascades_;
    float gain_ = kParameterDefault;

    // The block being run: its frames before `done_` are through the block
    // routine, the `gathered_` after them wait in `gains_`.
    const float* inputs_[2] = {};
    float* outputs_[2] = {};
    std::uint32_t done_ = 0;
    std::uint32_t gathered_ = 0;
    float gains_[kGatheredFrames] = {};
};

}  // namespace ombrel::effect
