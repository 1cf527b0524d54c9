/*
 * Reads two audio files side by side in chunks and counts the samples whose bit patterns differ,
 * noting the first frame that does and the widest gap. A different channel count or rate ends the
 * comparison before any frame is read, as the samples would not pair up. The verdict is the return
 * value, with text beside it unless `quiet` is given.
 */
#include "tools/ombrel/CompareCommand.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tools/ombrel/Arguments.h"
#include "tools/ombrel/AudioFileReader.h"
#include "tools/ombrel/Counted.h"

namespace ombrel::tool {

namespace {

constexpr std::int64_t kChunkFrames = 65536;

}  // namespace

int compareCommand(const std::vector<std::string>& words)
{
    const Arguments arguments(words, {.flags = {"quiet"},
                                      .valued = {},
                                      .repeatable = {},
                                      .minPositional = 2,
                                      .maxPositional = 2});
    AudioFileReader a(arguments.positional()[0]);
    AudioFileReader b(arguments.positional()[1]);
    const bool quiet = arguments.has("quiet");
    if (a.channels() != b.channels() || a.sampleRate() != b.sampleRate()) {
        if (!quiet)
            std::printf("differ: %s at %d Hz against %s at %d Hz\n",
                        counted(a.channels(), "channel").c_str(), a.sampleRate(),
                        counted(b.channels(), "channel").c_str(), b.sampleRate());
        return 1;
    }
    const auto channels = static_cast<std::size_t>(a.channels());
    std::vector<float> chunkA(kChunkFrames * channels), chunkB(kChunkFrames * channels);
    std::int64_t framesA = 0, framesB = 0, differing = 0, firstFrame = -1;
    double largest = 0.0;
    // Frames one file has beyond the other's end count as differing too.
    for (;;) {
        // A read is short only at the end of its file, so both buffers stay aligned frame for
        // frame until one file runs out.
        const std::int64_t readA = a.read(chunkA.data(), kChunkFrames);
        const std::int64_t readB = b.read(chunkB.data(), kChunkFrames);
        if (readA == 0 && readB == 0)
            break;
        const std::int64_t common = std::min(readA, readB);
        for (std::size_t i = 0; i < static_cast<std::size_t>(common) * channels; ++i) {
            // Bits, not values: 0.0 against -0.0 counts as differing though the gap is 0, and a
            // NaN equals the same NaN.
            if (std::bit_cast<std::uint32_t>(chunkA[i]) == std::bit_cast<std::uint32_t>(chunkB[i]))
                continue;
            if (differing++ == 0)
                firstFrame = framesA + static_cast<std::int64_t>(i / channels);
            const double gap = std::fabs(static_cast<double>(chunkA[i]) - chunkB[i]);
            // A NaN gap stays to the end, since no later gap compares greater than NaN.
            if (std::isnan(gap) || gap > largest)
                largest = gap;
        }
        // Stereo files of 100 and 130 frames, alike so far: common is 100, unmatched 30, so 60
        // samples are added and the first difference is frame 100.
        const std::int64_t unmatched = std::max(readA, readB) - common;
        if (unmatched > 0 && firstFrame < 0)
            firstFrame = framesA + common;
        differing += unmatched * static_cast<std::int64_t>(channels);
        framesA += readA;
        framesB += readB;
    }
    if (!quiet) {
        std::printf("differing samples: %lld\n", static_cast<long long>(differing));
        if (framesA != framesB)
            std::printf("lengths: %lld and %lld frames\n", static_cast<long long>(framesA),
                        static_cast<long long>(framesB));
        if (differing > 0)
            std::printf("first difference at frame %lld, largest difference %g\n",
                        static_cast<long long>(firstFrame), largest);
    }
    return differing == 0 ? 0 : 1;
}

}  // namespace ombrel::tool
