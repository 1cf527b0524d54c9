#include "dsp/AllpassCascade.h"

#include <cstdint>

#include "dsp/Bits.h"

namespace ombrel::dsp {

bool AllpassCascade::hasFiniteState() const
{
    // A double is not finite when its exponent is all ones; adding one to the
    // exponent field then carries into the sign bit.
    constexpr std::uint64_t exponent = 0x7FF0000000000000, one = 0x0010000000000000;
    std::uint64_t carries = 0;
    for (double s : state_)
        carries |= (ombrel::bitCast<std::uint64_t>(s) & exponent) + one;
    return (carries >> 63) == 0;
}

void AllpassCascade::restartIfNotFinite()
{
    if (!hasFiniteState())
        state_ = {};
}

float AllpassCascade::processSample(double x)
{
    restartIfNotFinite();
    return filterSample(x);
}

float AllpassCascade::filterSample(double x)
{
    double v = x * K;
    for (int k = 0; k < kSections; ++k)
        v = section(v, state_[2 * k], state_[2 * k + 1]);
    return static_cast<float>(v);
}

}  // namespace ombrel::dsp
