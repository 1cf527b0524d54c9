#pragma once

#include <sndfile.h>

#include <vector>

// A whole 32-bit float WAV file in memory, for the host tests' tools.
struct FloatWav {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
};

// Reads the file at `path`, which must be 32-bit float; on failure says why
// on standard error, as `tool`, and returns false.
bool readFloatWav(const char* tool, const char* path, FloatWav& wav);
