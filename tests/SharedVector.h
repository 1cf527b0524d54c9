#pragma once

// The shared test vector (tests/data/shared-vector.txt): a generated stereo
// input, the blocks to run it in with the gain set before each, a hash of
// each block's output bits, and the display texts for a table of gains. The
// file is made on Linux x86-64 by ombrel_shared_vector_write; every build
// must reproduce it exactly.
//
// The input is made from a seed with integer arithmetic and a few plain IEEE
// double operations only, so it is the same on every platform.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ombrel::test {

struct SharedVector {
    struct Block {
        std::int32_t frames;
        std::uint32_t gainBits;
        std::uint64_t outputHash;
    };
    struct Display {
        std::uint32_t levelBits;
        std::string text;
    };
    std::uint64_t seed = 0;
    std::int32_t frames = 0;
    std::vector<Block> blocks;
    std::vector<Display> displays;
};

inline float floatFromBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline std::uint32_t bitsFromFloat(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// splitmix64: a well-mixed 64-bit sequence from integer operations.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1) on a grid of 2^-23: exact in float.
    float noise() { return static_cast<float>(static_cast<std::int32_t>(next() >> 40) - (1 << 23)) * 0x1p-23f; }

private:
    std::uint64_t state_;
};

// One channel: noise, impulses, a 200 Hz sine (at 44.1 kHz), loud values up
// to the largest float, float subnormals, then silence to the end, in which
// the filters ring down through the subnormal range.
inline std::vector<float> sharedVectorInput(std::uint64_t seed, int channel, std::int32_t frames)
{
    SplitMix64 random(seed * 2 + static_cast<std::uint64_t>(channel));
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    const auto at = [&](double seconds) { return static_cast<std::int32_t>(seconds * frames / 3.0); };

    for (std::int32_t i = 0; i < at(0.5); ++i)
        x[i] = random.noise();
    for (std::int32_t i = at(0.5); i < at(1.0); i += 4410)
        x[i] = (i / 4410) % 2 ? -1.0f : 1.0f;
    // y[n+1] = 2 cos(w) y[n] - y[n-1], w = 2 pi 200 / 44100; both constants
    // are the doubles nearest to their values.
    const double twoCos = 0x1.ffcaca3ec5536p+0, amplitude = channel ? 0.5 : 0.8;
    double previous = 0.0, current = 0x1.d2cd3cf4b782ap-6;
    for (std::int32_t i = at(1.0); i < at(2.0); ++i) {
        x[i] = static_cast<float>(amplitude * previous);
        const double next = twoCos * current - previous;
        previous = current;
        current = next;
    }
    for (std::int32_t i = at(2.0); i < at(2.05); ++i)
        x[i] = random.noise() * 0x1p120f;
    for (std::int32_t i = at(2.0) + 7; i < at(2.05); i += 97)
        x[i] = (i % 2 ? -1.0f : 1.0f) * 0x1.fffffep127f;
    for (std::int32_t i = at(2.05); i < at(2.1); ++i) {
        const std::uint64_t r = random.next();
        x[i] = floatFromBits(static_cast<std::uint32_t>(r & 0x807FFFFFu));  // sign and mantissa only
    }
    return x;
}

// FNV-1a over the output bits of one block, the first channel's then the second's.
inline std::uint64_t outputHash(const float* left, const float* right, std::int32_t frames)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const float* channel : {left, right})
        for (std::int32_t i = 0; i < frames; ++i) {
            const std::uint32_t bits = bitsFromFloat(channel[i]);
            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xFF)) * 0x100000001b3ull;
        }
    return hash;
}

inline void writeSharedVector(std::FILE* file, const SharedVector& v)
{
    std::fprintf(file,
                 "# Shared test vector: made on Linux x86-64 by ombrel_shared_vector_write;\n"
                 "# every build must reproduce it bit for bit.\n"
                 "# input SEED FRAMES | block FRAMES GAIN-BITS OUTPUT-HASH | display LEVEL-BITS TEXT\n");
    std::fprintf(file, "input %" PRIu64 " %" PRId32 "\n", v.seed, v.frames);
    for (const auto& b : v.blocks)
        std::fprintf(file, "block %" PRId32 " %08" PRIx32 " %016" PRIx64 "\n", b.frames, b.gainBits, b.outputHash);
    for (const auto& d : v.displays)
        std::fprintf(file, "display %08" PRIx32 " %s\n", d.levelBits, d.text.c_str());
}

// Reads the file; false if it cannot be read or a line is malformed.
inline bool readSharedVector(const char* path, SharedVector& v)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    bool ok = true;
    char line[256];
    while (ok && std::fgets(line, sizeof line, file)) {
        if (line[0] == '#' || line[0] == '\n')
            continue;
        SharedVector::Block b{};
        char text[64];
        std::uint32_t level;
        if (std::sscanf(line, "input %" SCNu64 " %" SCNd32, &v.seed, &v.frames) == 2)
            continue;
        if (std::sscanf(line, "block %" SCNd32 " %" SCNx32 " %" SCNx64, &b.frames, &b.gainBits, &b.outputHash) == 3)
            v.blocks.push_back(b);
        else if (std::sscanf(line, "display %" SCNx32 " %63s", &level, text) == 2)
            v.displays.push_back({level, text});
        else
            ok = false;
    }
    std::fclose(file);
    return ok && v.frames > 0 && !v.blocks.empty();
}

}  // namespace ombrel::test
