#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>

#include "effect/Identity.h"

namespace ombrel::effect {

// The gain a host's value stands for, in every edition: NaN is the minimum,
// a value outside the range (infinities too) the nearer end, and a value in
// the range is itself, bit for bit (-0 stays -0).
template <std::floating_point Value>
Value gainOfHostValue(Value value)
{
    if (std::isnan(value))
        return Value{kParameterMinimum};
    return std::clamp(value, Value{kParameterMinimum}, Value{kParameterMaximum});
}

}  // namespace ombrel::effect
