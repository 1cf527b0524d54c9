/*
 * Runs each channel's sample through the eight sections in turn, then applies the gain, carrying
 * the state from block to block in NaiveStereo.
 */
#include "NaiveCascade.h"

#include "dsp/AllpassCascade.h"

namespace {

float naiveSample(double* s, double x)
{
    using C = ombrel::dsp::AllpassCascade;
    double v = x * C::K;
    for (int k = 0; k < 8; ++k) {
        const double p = s[2 * k], q = s[2 * k + 1];
        // Grouped as in AllpassCascade::section, since another order of the operations could round
        // differently.
        const double w = (v - C::a2 * p) - C::a1 * q;
        v = C::b0 * w + (C::b2 * p - C::b1 * q);
        s[2 * k] = q;
        s[2 * k + 1] = w;
    }
    return static_cast<float>(v);
}

}  // namespace

[[gnu::noinline]] void naiveStereoBlock(NaiveStereo& s, const std::atomic<float>& gain, const float* in1,
                                        const float* in2, float* out1, float* out2, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const float y1 = naiveSample(s.state[0], in1[i]);
        const float y2 = naiveSample(s.state[1], in2[i]);
        // The gain is read afresh for each output sample, so a change can take effect mid-block.
        out1[i] = y1 * gain.load(std::memory_order_relaxed);
        out2[i] = y2 * gain.load(std::memory_order_relaxed);
    }
}
