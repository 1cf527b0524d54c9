#pragma once

#include <cstdint>
#include <cstring>

// How a host's output sample compares with the expected one. A host that
// mixes with flush-to-zero on turns float subnormals and -0.0 into +0.0;
// those two changes are told apart from every other difference.
namespace ombrel::hosttest {

enum class SampleMatch { identical, flushedSubnormal, flushedNegativeZero, different };

// A sample's bits. Not std::bit_cast: the host test tools are also built in
// a Debian 11 root, whose g++ 10 has none.
inline std::uint32_t bitsOf(float sample)
{
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return bits;
}

inline SampleMatch matchSample(float expected, float actual)
{
    const std::uint32_t e = bitsOf(expected);
    const std::uint32_t a = bitsOf(actual);
    const bool subnormal = (e & 0x7F800000u) == 0 && (e & 0x007FFFFFu) != 0;
    if (e == a)
        return SampleMatch::identical;
    if (a == 0x00000000u && subnormal)
        return SampleMatch::flushedSubnormal;
    if (a == 0x00000000u && e == 0x80000000u)
        return SampleMatch::flushedNegativeZero;
    return SampleMatch::different;
}

// The VST 3, CLAP and LV2 editions write a subnormal output as a zero of
// its sign, where the VST 2 module keeps the float: true for an EXPECTED
// subnormal of the VST 2 module that an edition wrote so.
inline bool subnormalAsZero(float expected, float actual)
{
    const std::uint32_t e = bitsOf(expected);
    const bool subnormal = (e & 0x7F800000u) == 0 && (e & 0x007FFFFFu) != 0;
    return subnormal && bitsOf(actual) == (e & 0x80000000u);
}

}  // namespace ombrel::hosttest
