#pragma once

#include <cstdint>

namespace ombrel::dsp {

// What the block routine writes for an output sample whose float is
// subnormal (magnitude below 2^-126, about -758 dBFS). The cascades' double
// state decays through that range exactly as defined either way; only the
// float written out differs.
enum class OutputRule : std::uint8_t {
    Defined,          // the defined float, always
    SubnormalAsZero,  // a subnormal float as a zero of its sign, every other float as defined
};

}  // namespace ombrel::dsp
