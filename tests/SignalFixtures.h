#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "dsp/Bits.h"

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

inline std::uint32_t bitsOf(float x) { return ombrel::bitCast<std::uint32_t>(x); }
inline float floatOf(std::uint32_t bits) { return ombrel::bitCast<float>(bits); }

// A burst of noise, then silence in which the output decays through the
// float subnormal range (below 2^-126) to zero: 64 frames of sound, 12000 in
// all. As the right channel beside testDecay(1), testDecay(2).
inline std::vector<float> testDecay(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> signal(12000, 0.0f);
    for (std::size_t i = 0; i < 64; ++i)
        signal[i] = noise(random);
    return signal;
}
// The subnormal output samples of the definition for testDecay(1) and
// testDecay(2) side by side, at gain 1, one block or many: from about frame
// 10100 on, channel 1 has 1520 and channel 2 1518.
inline constexpr std::size_t kTestDecaySubnormals = 3038;

inline bool isSubnormal(float x) { return (bitsOf(x) & 0x7F800000) == 0 && (bitsOf(x) & 0x7FFFFFFF) != 0; }
// The editions' output for a defined sample x: x, unless x is subnormal,
// which is written as a zero of its sign.
inline float subnormalAsZero(float x) { return isSubnormal(x) ? floatOf(bitsOf(x) & 0x80000000) : x; }

// The non-finite samples a host may pass: the quiet NaNs processors make (the
// default NaN of aarch64, then of x86), a signalling NaN with a payload, and
// both infinities.
inline constexpr std::uint32_t kNonFiniteBits[] = {0x7FC00000, 0xFFC00000, 0x7F812345, 0x7F800000, 0xFF800000};

// What comes out for a non-finite input sample times a gain that is finite
// and not zero: the NaN quieted with its payload kept, or the infinity with
// the gain's sign applied.
inline std::uint32_t nonFiniteOutputBits(std::uint32_t inputBits, float gain)
{
    const bool nan = (inputBits & 0x007FFFFF) != 0;
    if (nan)
        return inputBits | 0x00400000;
    return gain < 0 ? inputBits ^ 0x80000000 : inputBits;
}

}  // namespace ombrel::test
