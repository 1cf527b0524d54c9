#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace ombrel::test {

// Varied test material: noise, an impulse, loud and tiny values, then
// silence long enough for the cascades' state to reach the subnormal range.
inline std::vector<float> testSignal(std::size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> signal(frames, 0.0f);
    const std::size_t sound = frames / 3;
    for (std::size_t i = 0; i < sound; ++i)
        signal[i] = noise(random);
    if (sound > 10) {
        signal[5] = 1.0f;
        signal[7] = 3.0e38f;
        signal[9] = 1.0e-41f;  // float subnormal
    }
    return signal;
}

inline std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

}  // namespace ombrel::test
