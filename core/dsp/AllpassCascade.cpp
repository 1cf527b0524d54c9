#include "dsp/AllpassCascade.h"

namespace ombrel::dsp {

float AllpassCascade::processSample(double x)
{
    double v = x * K;
    for (int k = 0; k < kSections; ++k) {
        const double p = state_[2 * k];
        const double q = state_[2 * k + 1];
        const double t = v - a2 * p;
        double u = b2 * p;
        const double w = t - a1 * q;
        u = u - b1 * q;
        const double y = b0 * w + u;
        state_[2 * k] = q;
        state_[2 * k + 1] = w;
        v = y;
    }
    return static_cast<float>(v);
}

}  // namespace ombrel::dsp
