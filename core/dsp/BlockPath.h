#pragma once

namespace ombrel::dsp {

// The frame loops processBlock can run. All give the same bits; they differ
// only in speed and in the CPUs they run on.
enum class BlockPath {
    Plain,  // one sample at a time, each section as AllpassCascade computes it; every CPU
    Sse2,   // two channels in two lanes; every x86 CPU
    Avx2,   // both channels' eight sections in four-lane registers; x86 with AVX2
    Avx512, // each channel's eight sections in one eight-lane register for long blocks, Avx2 below; x86 with AVX-512F
};

// Whether this build and this CPU can run the path.
bool isSupported(BlockPath path);

// The fastest supported path: what processBlock runs unless told otherwise.
BlockPath fastestPath();

const char* nameOf(BlockPath path);

}  // namespace ombrel::dsp
