#pragma once

#include <atomic>
#include <cstdint>

namespace ombrel::dsp {

// Where the block routine takes the gain from: a value held for the whole
// block, one value per frame, or a live value that another thread may change
// at any moment, read anew for every output sample (channel 1, then channel 2,
// frame after frame). Each filtered sample is multiplied by the gain so read.
class GainSource {
public:
    enum class Kind : std::uint8_t { Held, PerFrame, Live };

    static GainSource held(float gain) { return GainSource(Kind::Held, gain, {}); }
    // gains[i] for frame i: one value for each frame of the block.
    static GainSource perFrame(const float* gains) { return GainSource(Kind::PerFrame, 0.0f, {.frameGains = gains}); }
    static GainSource live(const std::atomic<float>& gain) { return GainSource(Kind::Live, 0.0f, {.live = &gain}); }

    Kind kind() const { return kind_; }
    float heldGain() const { return held_; }
    const float* frameGains() const { return source_.frameGains; }
    const std::atomic<float>& liveGain() const { return *source_.live; }

    // The same source for the frames from `frame` on.
    GainSource from(std::int64_t frame) const
    {
        return kind_ == Kind::PerFrame ? perFrame(source_.frameGains + frame) : *this;
    }

private:
    union Source {
        const float* frameGains;
        const std::atomic<float>* live;
    };

    GainSource(Kind kind, float held, Source source) : kind_(kind), held_(held), source_(source) {}

    // Sixteen bytes, so that a call takes it in two registers.
    Kind kind_;
    float held_;
    Source source_;
};

}  // namespace ombrel::dsp
