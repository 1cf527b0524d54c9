#pragma once

#include <cstdint>
#include <vector>

#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

// A module's response to a unit impulse on every input, read from output 1,
// long enough for the tail to die away (or up to a limit).
struct ImpulseResponse {
    std::vector<double> samples;
    bool settled = false;  // the tail fell below the threshold before the limit

    static constexpr double kThreshold = 1e-9;  // of the peak: -180 dB
    static constexpr std::size_t kQuietWindow = 8192;
    static constexpr std::size_t kMaxLength = std::size_t{1} << 20;

    static ImpulseResponse measure(PluginInstance& plugin, std::int32_t blockSize);
};

}  // namespace ombrel::tool
