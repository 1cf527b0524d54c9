#pragma once

#include <array>

namespace ombrel::dsp {

// One channel's all-pass network: an input scale and eight identical
// second-order sections in direct form II, computed in double precision.
// The magnitude response is flat; only the phase turns (eight full turns
// from 0 Hz to Nyquist).
//
// Finite input keeps the state finite. A NaN or infinite input sample gives a
// non-finite output and leaves the state non-finite; before the next sample
// the cascade then starts again from all-zero state, so one bad sample from
// the host costs that sample and the channel carries on as a fresh cascade.
class AllpassCascade {
public:
    static constexpr int kSections = 8;

    // The stored values are the definition: recomputing them from the
    // design formulas changes their last bits and so the output bits.
    static constexpr double K = 0x1.7419821313a6fp-1;    // 0.7267571113860195
    static constexpr double a2 = 0x1.d7f38a7b79985p-1;   // 0.9217799449659628
    static constexpr double a1 = -0x1.ebc6a43bcaf52p+0;  // -1.920999779317715
    static constexpr double b2 = 0x1.0a6b7037bf868p+0;   // 1.040701879129779
    static constexpr double b1 = 0x1.ffcaca3ec5535p+0;   // 1.999188080143836
    static constexpr double b0 = 0x1.eb291f9080f35p-1;   // 0.9592981208702215

    // For section k (0-based), state[2k] is w[n-2] and state[2k+1] is w[n-1].
    using State = std::array<double, 2 * kSections>;

    float processSample(double x);
    // processSample without the restart, for a block routine that has
    // restarted a non-finite cascade itself.
    float filterSample(double x);

    // One section: from its input v and its state, w[n-2] in p and w[n-1]
    // in q, returns its output and moves the state on by one sample.
    static double section(double v, double& p, double& q)
    {
        const double t = v - a2 * p;
        double u = b2 * p;
        const double w = t - a1 * q;
        u = u - b1 * q;
        const double y = b0 * w + u;
        p = q;
        q = w;
        return y;
    }

    bool hasFiniteState() const;
    // Back to all-zero state if any state value is NaN or infinite; what
    // processSample does before it filters.
    void restartIfNotFinite();

    const State& state() const { return state_; }
    // For the block routines that run this same arithmetic on several samples
    // at once (FrameKernels.h).
    State& state() { return state_; }

private:
    State state_{};
};

}  // namespace ombrel::dsp
