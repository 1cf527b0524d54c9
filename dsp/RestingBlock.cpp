/*
 * Lets a silent stereo block skip its filters once both cascades have settled. The checks run from
 * inputs to cascades and come before any write, so a false return leaves buffers and filter state
 * ready for the caller to filter the block normally.
 */
#include "dsp/RestingBlock.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ombrel::dsp {

namespace {

// -0.0 is not silence here: it takes the filters down other roundings.
bool allPositiveZero(const float* x, std::int32_t frames)
{
    constexpr std::int32_t kChunk = 64;  // a sounding block is given up on at once
    for (std::int32_t start = 0; start < frames; start += kChunk) {
        const std::int32_t end = std::min(frames, start + kChunk);
        // OR keeps any set bit: -0.0 is 0x80000000 and ends the scan, though it would compare
        // equal to 0.0f.
        std::uint32_t bits = 0;
        for (std::int32_t i = start; i < end; ++i)
            bits |= std::bit_cast<std::uint32_t>(x[i]);
        if (bits != 0)
            return false;
    }
    return true;
}

}  // namespace

[[gnu::noinline]] std::optional<float> restingOutput(const AllpassCascade& cascade)
{
    // The trial sample runs on a copy, so the caller's cascade does not advance.
    AllpassCascade next = cascade;
    const float y = next.processSample(0.0);
    // Bytes are compared, not values, since 0.0 == -0.0 would hide a state that still changes.
    if (std::memcmp(next.state().data(), cascade.state().data(), sizeof(AllpassCascade::State)) != 0)
        return std::nullopt;
    return y;
}

[[gnu::noinline]] bool writeRestingBlock(const StereoFrames& run)
{
    if (!allPositiveZero(run.in1, run.frames) || !allPositiveZero(run.in2, run.frames))
        return false;
    const std::optional<float> y1 = restingOutput(run.cascade1);
    if (!y1)
        return false;
    const std::optional<float> y2 = restingOutput(run.cascade2);
    if (!y2)
        return false;
    for (std::int32_t i = 0; i < run.frames; ++i) {
        run.out1[i] = *y1 * run.gain.load(std::memory_order_relaxed);
        run.out2[i] = *y2 * run.gain.load(std::memory_order_relaxed);
    }
    return true;
}

}  // namespace ombrel::dsp
