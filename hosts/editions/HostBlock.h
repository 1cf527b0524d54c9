#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ombrel::hosts::editions {

// The host's buffers for one stereo call, laid out as a validating host lays
// them: each channel `capacity` floats, the outputs filled with a NaN
// pattern beforehand so that a frame left unwritten shows, the inputs kept
// in a copy to compare against.
class HostBlock {
public:
    // The output pattern: a quiet NaN no arithmetic makes.
    static constexpr std::uint32_t kUnwritten = 0x7FC0A5A5;

    explicit HostBlock(std::size_t capacity);

    // The inputs' first `frames` from the signals (null: silence), the rest
    // of each input channel a pattern of its own, each output all pattern.
    void prepare(const float* left, const float* right, std::uint32_t frames);

    const float* const* inputs() const { return inputs_.data(); }
    float* const* outputs() { return outputs_.data(); }
    const float* output(std::size_t channel) const { return out_[channel].data(); }

    // The first rule the call just made broke, or "": every output frame
    // of [0, frames) written, finite and not subnormal; every float past
    // `frames` as it was; the inputs unchanged; a channel said to be
    // constant within 0.001 of its mean.
    std::string problem(std::uint32_t frames, std::uint64_t constantChannels) const;

private:
    std::size_t capacity_;
    std::array<std::vector<float>, 2> in_, kept_, out_;
    std::array<const float*, 2> inputs_;
    std::array<float*, 2> outputs_;
};

}  // namespace ombrel::hosts::editions
