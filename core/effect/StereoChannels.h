#pragma once

#include <cstdint>

namespace ombrel::effect {

// The one rule by which every edition takes its two channels from a host's
// buffer: exactly two channels, neither of them null; otherwise null. The
// effect is stereo: a host that hands more or fewer has not set it up as
// such, and writing two of its channels would leave the rest unwritten.
template <class Sample>
Sample* const* stereoChannels(Sample* const* channels, std::int64_t count)
{
    if (count != 2 || !channels || !channels[0] || !channels[1])
        return nullptr;
    return channels;
}

}  // namespace ombrel::effect
