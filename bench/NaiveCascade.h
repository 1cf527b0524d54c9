#pragma once

#include <atomic>

// The baseline the block routine is measured against: one sample at a time
// through the eight sections, written plainly, built -O2.
struct NaiveStereo {
    double state[2][16] = {};
};

void naiveStereoBlock(NaiveStereo& s, const std::atomic<float>& gain, const float* in1, const float* in2,
                      float* out1, float* out2, int frames);
