/*
 * Packs two cascades into one interleaved state and looks up recorded proofs of rest.
 */
#include "dsp/StereoCascades.h"

#include <cmath>

namespace ombrel::dsp {

StereoCascades::StereoCascades(const AllpassCascade& cascade1, const AllpassCascade& cascade2)
    : mayBeNonFinite_(!cascade1.hasFiniteState() || !cascade2.hasFiniteState())
{
    setCascade(state_, 0, cascade1);
    setCascade(state_, 1, cascade2);
}

bool StereoCascades::restsFor(int channel, float zero) const
{
    // signbit separates -0.0 from +0.0, which compare equal.
    return rest_[channel].proven[std::signbit(zero) ? 1 : 0];
}

}  // namespace ombrel::dsp
