/*
 * Surrounds one process call with checks: prepare fills the buffers, the caller runs the plug-in
 * on inputs() and outputs(), then problem compares what is left with what was laid out. Both calls
 * go with the same frames, at most the capacity, and a signal given must hold that many floats.
 */
#include "hosts/editions/HostBlock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/Bits.h"

namespace ombrel::hosts::editions {

namespace {

constexpr std::uint32_t kInputTail = 0x7FC05A5A;  // another quiet NaN, past the inputs' frames

std::string where(std::size_t channel, std::size_t frame)
{
    return "channel " + std::to_string(channel) + ", frame " + std::to_string(frame);
}

}  // namespace

HostBlock::HostBlock(std::size_t capacity) : capacity_(capacity)
{
    for (std::size_t c = 0; c < 2; ++c) {
        in_[c].resize(capacity);
        kept_[c].resize(capacity);
        out_[c].resize(capacity);
        // These pointers stay valid because the vectors never change size after this.
        inputs_[c] = in_[c].data();
        outputs_[c] = out_[c].data();
    }
}

void HostBlock::prepare(const float* left, const float* right, std::uint32_t frames)
{
    const std::array<const float*, 2> signals = {left, right};
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < capacity_; ++i) {
            in_[c][i] = i >= frames ? ombrel::bitCast<float>(kInputTail) : signals[c] ? signals[c][i] : 0.0f;
            out_[c][i] = ombrel::bitCast<float>(kUnwritten);
        }
        kept_[c] = in_[c];
    }
}

std::string HostBlock::problem(std::uint32_t frames, std::uint64_t constantChannels) const
{
    for (std::size_t c = 0; c < 2; ++c) {
        // Compares bytes over the whole capacity, since the tail is NaN, which equals nothing as a
        // float.
        if (std::memcmp(in_[c].data(), kept_[c].data(), capacity_ * sizeof(float)) != 0)
            return "input channel " + std::to_string(c) + " changed";
        const std::vector<float>& out = out_[c];
        double sum = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            // Comes before the finite test, which the NaN pattern would fail too, with a less
            // exact message.
            if (ombrel::bitCast<std::uint32_t>(out[i]) == kUnwritten)
                return "not written: " + where(c, i);
            if (!std::isfinite(out[i]))
                return "not finite (" + std::to_string(out[i]) + "): " + where(c, i);
            if (std::fpclassify(out[i]) == FP_SUBNORMAL) {
                char bits[16];
                std::snprintf(bits, sizeof bits, "0x%08X", static_cast<unsigned>(ombrel::bitCast<std::uint32_t>(out[i])));
                return std::string("subnormal (") + bits + "): " + where(c, i);
            }
            sum += out[i];
        }
        for (std::size_t i = frames; i < capacity_; ++i) {
            if (ombrel::bitCast<std::uint32_t>(out[i]) != kUnwritten)
                return "written past the block's " + std::to_string(frames) + " frames: " + where(c, i);
        }
        // Bit c speaks for channel c: a mask of 2 has only channel 1 checked. Zero frames have no
        // mean.
        if ((constantChannels >> c & 1) && frames > 0) {
            const double mean = sum / frames;
            for (std::size_t i = 0; i < frames; ++i) {
                // With samples 0.5 and 0.506 the mean is 0.503, so frame 0 is the one reported,
                // -0.003 off.
                if (std::abs(out[i] - mean) > 0.001)
                    return "said to be constant, but frame " + std::to_string(i) + " is " +
                           std::to_string(out[i] - mean) + " from the mean: " + where(c, i);
            }
        }
    }
    return "";
}

}  // namespace ombrel::hosts::editions
