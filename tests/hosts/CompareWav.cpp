// Compares two 32-bit float WAV files bit for bit, sample by sample.
//
//   ombrel_compare_wav [--allow-flush | --subnormal-as-zero] EXPECTED.wav ACTUAL.wav
//
// --allow-flush also accepts the two changes a host makes when it mixes
// with flush-to-zero on: an EXPECTED float subnormal that came back as +0.0,
// and an EXPECTED -0.0 that came back as +0.0. Both are counted and printed.
// --subnormal-as-zero accepts an EXPECTED subnormal that came back as a zero
// of its sign, as the VST 3, CLAP and LV2 editions write it, and counts it.
// Exits 0 when the files match, 1 when they differ, 2 on a usage or file error.

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FloatWav.h"
#include "SampleMatch.h"

int main(int argc, char** argv)
{
    const bool allowFlush = argc == 4 && std::strcmp(argv[1], "--allow-flush") == 0;
    const bool subnormalAsZero = argc == 4 && std::strcmp(argv[1], "--subnormal-as-zero") == 0;
    if (argc != 3 && !allowFlush && !subnormalAsZero) {
        std::fprintf(stderr, "usage: ombrel_compare_wav [--allow-flush | --subnormal-as-zero] EXPECTED.wav ACTUAL.wav\n");
        return 2;
    }
    const char* expectedPath = argv[argc - 2];
    const char* actualPath = argv[argc - 1];
    FloatWav expected, actual;
    if (!readFloatWav("ombrel_compare_wav", expectedPath, expected) || !readFloatWav("ombrel_compare_wav", actualPath, actual))
        return 2;
    if (expected.info.channels != actual.info.channels || expected.info.frames != actual.info.frames ||
        expected.info.samplerate != actual.info.samplerate) {
        std::fprintf(stderr, "ombrel_compare_wav: %s has %d channels x %lld frames at %d Hz, %s has %d x %lld at %d Hz\n",
                     expectedPath, expected.info.channels, static_cast<long long>(expected.info.frames),
                     expected.info.samplerate, actualPath, actual.info.channels,
                     static_cast<long long>(actual.info.frames), actual.info.samplerate);
        return 1;
    }

    long long equal = 0, flushedSubnormals = 0, flushedNegativeZeros = 0, subnormalsAsZero = 0, different = 0;
    using ombrel::hosttest::SampleMatch;
    using ombrel::hosttest::bitsOf;
    for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        const float e = expected.samples[i];
        const float a = actual.samples[i];
        if (subnormalAsZero && ombrel::hosttest::subnormalAsZero(e, a)) {
            ++subnormalsAsZero;
            continue;
        }
        SampleMatch match = ombrel::hosttest::matchSample(e, a);
        if (!allowFlush && match != SampleMatch::identical)
            match = SampleMatch::different;
        switch (match) {
        case SampleMatch::identical: ++equal; break;
        case SampleMatch::flushedSubnormal: ++flushedSubnormals; break;
        case SampleMatch::flushedNegativeZero: ++flushedNegativeZeros; break;
        case SampleMatch::different:
            if (different == 0)
                std::fprintf(stderr, "ombrel_compare_wav: first difference at frame %zu, channel %zu: expected %a (0x%08X), got %a (0x%08X)\n",
                             i / expected.info.channels, i % expected.info.channels + 1, e,
                             bitsOf(e), a, bitsOf(a));
            ++different;
            break;
        }
    }
    std::printf("compared %zu samples (%lld frames x %d channels): %lld bit-identical, "
                "%lld subnormals flushed to +0.0, %lld -0.0 flushed to +0.0, %lld different",
                expected.samples.size(), static_cast<long long>(expected.info.frames), expected.info.channels,
                equal, flushedSubnormals, flushedNegativeZeros, different);
    if (subnormalAsZero)
        std::printf(", %lld subnormals written as a zero of their sign", subnormalsAsZero);
    std::printf("\n");
    if (different) {
        std::fprintf(stderr, "ombrel_compare_wav: %s differs from %s in %lld samples\n", actualPath, expectedPath, different);
        return 1;
    }
    return 0;
}
