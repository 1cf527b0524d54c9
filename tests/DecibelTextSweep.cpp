// Measures how the decibel text depends on the C library: for positive
// finite float levels (every level, or every step-th bit pattern), compares
// the C library's log10 with commonLogarithm and the text each gives.
//
//   ombrel_decibel_text_sweep STEP TEXTS-FILE LOGARITHMS-FILE
//
// prints the counts and a hash of the texts dB2string writes; TEXTS-FILE gets
// one line per level whose text from the C library differs ("bits library
// ours", bits in hex) and one per level whose text a log10 one ulp off would
// change ("bits fragile ours other"), LOGARITHMS-FILE the C library's log10 bits of every
// 1024th level, for comparing libraries with each other.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "effect/CommonLogarithm.h"
#include "effect/DecibelText.h"

namespace {

constexpr std::uint32_t kLargestFinite = 0x7F7FFFFF;
constexpr int kThreads = 8;

struct Tally {
    std::uint64_t levels = 0, logarithmBits = 0, roundedLogarithms = 0, texts = 0, fragile = 0;
    std::uint64_t textHash = 0xcbf29ce484222325ull;  // FNV-1a over our texts, in level order
    std::vector<std::string> differences;
    std::vector<std::uint64_t> sampledLogarithms;
};

void libraryText(float level, char* text)
{
    const float logarithm = static_cast<float>(std::log10(static_cast<double>(level)));
    ombrel::effect::float2string(static_cast<float>(static_cast<double>(logarithm) * 20.0), text);
}

void sweep(std::uint32_t first, std::uint32_t last, std::uint32_t step, Tally& tally)
{
    for (std::uint64_t bits = first; bits <= last; bits += step) {
        float level;
        const auto b = static_cast<std::uint32_t>(bits);
        std::memcpy(&level, &b, sizeof level);
        const double library = std::log10(static_cast<double>(level));
        const double ours = ombrel::effect::commonLogarithm(static_cast<double>(level));
        ++tally.levels;
        tally.logarithmBits += std::memcmp(&library, &ours, sizeof library) != 0;
        tally.roundedLogarithms += static_cast<float>(library) != static_cast<float>(ours);
        char theirs[16], mine[16];
        libraryText(level, theirs);
        ombrel::effect::dB2string(level, mine);
        for (const char* c = mine; *c; ++c)
            tally.textHash = (tally.textHash ^ static_cast<unsigned char>(*c)) * 0x100000001b3ull;
        if (std::strcmp(theirs, mine) != 0) {
            ++tally.texts;
            char line[64];
            std::snprintf(line, sizeof line, "%08" PRIx32 " %s %s", b, theirs, mine);
            tally.differences.emplace_back(line);
        }
        // Would a log10 one ulp off either way give another text?
        for (double neighbour : {std::nextafter(ours, -INFINITY), std::nextafter(ours, INFINITY)}) {
            if (static_cast<float>(neighbour) == static_cast<float>(ours))
                continue;
            char moved[16];
            ombrel::effect::float2string(
                static_cast<float>(static_cast<double>(static_cast<float>(neighbour)) * 20.0), moved);
            if (std::strcmp(moved, mine) != 0) {
                ++tally.fragile;
                char line[64];
                std::snprintf(line, sizeof line, "%08" PRIx32 " fragile %s %s", b, mine, moved);
                tally.differences.emplace_back(line);
                break;
            }
        }
        if (b % 1024 == 0) {
            std::uint64_t word;
            std::memcpy(&word, &library, sizeof word);
            tally.sampledLogarithms.push_back(word);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s STEP TEXTS-FILE LOGARITHMS-FILE\n", argv[0]);
        return 2;
    }
    const auto step = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    if (step == 0 || 1024 % step != 0) {
        std::fprintf(stderr, "STEP must divide 1024\n");
        return 2;
    }
    // Contiguous slices, one per thread, each a whole number of steps.
    const std::uint32_t count = kLargestFinite / step;
    std::vector<Tally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        const std::uint32_t from = count / kThreads * t, to = t + 1 == kThreads ? count : count / kThreads * (t + 1);
        threads.emplace_back(sweep, (from * step) + step, to * step, step, std::ref(tallies[t]));
    }
    for (auto& thread : threads)
        thread.join();

    Tally total;
    std::FILE* texts = std::fopen(argv[2], "w");
    std::FILE* logarithms = std::fopen(argv[3], "wb");
    if (!texts || !logarithms) {
        std::fprintf(stderr, "cannot write the output files\n");
        return 1;
    }
    std::uint64_t hashOfHashes = 0xcbf29ce484222325ull;
    for (const Tally& t : tallies) {
        total.levels += t.levels;
        total.logarithmBits += t.logarithmBits;
        total.roundedLogarithms += t.roundedLogarithms;
        total.texts += t.texts;
        total.fragile += t.fragile;
        hashOfHashes = (hashOfHashes ^ t.textHash) * 0x100000001b3ull;
        for (const std::string& line : t.differences)
            std::fprintf(texts, "%s\n", line.c_str());
        std::fwrite(t.sampledLogarithms.data(), sizeof(std::uint64_t), t.sampledLogarithms.size(), logarithms);
    }
    std::fclose(texts);
    std::fclose(logarithms);
    std::printf("levels %" PRIu64 "\n", total.levels);
    std::printf("log10 bits differ from ours %" PRIu64 "\n", total.logarithmBits);
    std::printf("log10 rounded to float differs %" PRIu64 "\n", total.roundedLogarithms);
    std::printf("texts differ %" PRIu64 "\n", total.texts);
    std::printf("texts a one-ulp log10 error would change %" PRIu64 "\n", total.fragile);
    std::printf("hash of our texts %016" PRIx64 "\n", hashOfHashes);
    return 0;
}
