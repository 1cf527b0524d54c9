/*
 * Reorders samples between frame order and one buffer per channel, the two functions being each
 * other's inverse. The caller provides all buffers, with room for channels * frames interleaved
 * samples and frames in each planar one.
 */
#include "tools/ombrel/Interleaving.h"

#include <algorithm>

namespace ombrel::tool {

void deinterleave(const float* interleaved, std::size_t channels, std::size_t frames,
                  float* const* planar)
{
    if (channels == 1) {
        std::copy_n(interleaved, frames, planar[0]);
    } else if (channels == 2) {
        // __restrict promises that these buffers overlap neither each other nor the input.
        float* __restrict left = planar[0];
        float* __restrict right = planar[1];
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = interleaved[2 * i];
            right[i] = interleaved[2 * i + 1];
        }
    } else {
        // With three channels, channel 1 of frame 2 is read from index 7. Zero channels copy
        // nothing.
        for (std::size_t channel = 0; channel < channels; ++channel)
            for (std::size_t i = 0; i < frames; ++i)
                planar[channel][i] = interleaved[i * channels + channel];
    }
}

void interleave(const float* const* planar, std::size_t channels, std::size_t frames,
                float* interleaved)
{
    if (channels == 1) {
        std::copy_n(planar[0], frames, interleaved);
    } else if (channels == 2) {
        // Both inputs are only read, so they may be the same buffer; neither may overlap the
        // output.
        const float* __restrict left = planar[0];
        const float* __restrict right = planar[1];
        float* __restrict out = interleaved;
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
    } else {
        for (std::size_t channel = 0; channel < channels; ++channel)
            for (std::size_t i = 0; i < frames; ++i)
                interleaved[i * channels + channel] = planar[channel][i];
    }
}

}  // namespace ombrel::tool
