#include "dsp/RestingBlock.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ombrel::dsp {

namespace {

// -0.0 is not taken for silence here: it is not what a rested state was
// tested against.
bool allPositiveZero(const float* x, std::int64_t frames)
{
    constexpr std::int64_t kChunk = 64;  // a sounding block is given up on at once
    for (std::int64_t start = 0; start < frames; start += kChunk) {
        const std::int64_t end = std::min(frames, start + kChunk);
        std::uint32_t bits = 0;
        for (std::int64_t i = start; i < end; ++i)
            bits |= std::bit_cast<std::uint32_t>(x[i]);
        if (bits != 0)
            return false;
    }
    return true;
}

bool sameState(const AllpassCascade& a, const AllpassCascade& b)
{
    return std::memcmp(a.state().data(), b.state().data(), sizeof(AllpassCascade::State)) == 0;
}

}  // namespace

[[gnu::noinline]] std::optional<float> restingOutput(const AllpassCascade& cascade)
{
    AllpassCascade next = cascade;
    const float y = next.processSample(0.0);
    if (!sameState(next, cascade))
        return std::nullopt;
    return y;
}

[[gnu::noinline]] RestingChannels findRestingChannels(const StereoFrames& run)
{
    const bool silent1 = allPositiveZero(run.in1, run.frames);
    const bool silent2 = allPositiveZero(run.in2, run.frames);
    RestingChannels resting;
    if (silent1)
        resting.y1 = restingOutput(run.cascade1);
    if (silent2)
        resting.y2 = restingOutput(run.cascade2);
    return resting;
}

[[gnu::noinline]] void writeRestingBlock(const StereoFrames& run, float y1, float y2)
{
    float* const out1 = run.out1;
    float* const out2 = run.out2;
    const std::atomic<float>& gain = run.gain;
    for (std::int64_t i = 0, frames = run.frames; i < frames; ++i) {
        out1[i] = y1 * gain.load(std::memory_order_relaxed);
        out2[i] = y2 * gain.load(std::memory_order_relaxed);
    }
}

}  // namespace ombrel::dsp
