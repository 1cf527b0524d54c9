#pragma once

#include <cstddef>

namespace ombrel::tool {

// Between a file's interleaved frames and one buffer per channel. Mono and
// stereo, the usual layouts, run as loops the compiler turns into vector
// shuffles; other channel counts take the general loop.
void deinterleave(const float* interleaved, std::size_t channels, std::size_t frames,
                  float* const* planar);
void interleave(const float* const* planar, std::size_t channels, std::size_t frames,
                float* interleaved);

}  // namespace ombrel::tool
