/*
 * Measures peak and RMS over all samples together, whatever their channel, and converts them to
 * decibels.
 */
#include "tools/ombrel/LevelStats.h"

#include <algorithm>
#include <cmath>

namespace ombrel::tool {

LevelStats LevelStats::of(const std::vector<float>& samples)
{
    double peak = 0.0, energy = 0.0;
    for (float x : samples) {
        peak = std::max(peak, std::fabs(static_cast<double>(x)));
        energy += static_cast<double>(x) * x;
    }
    const double rms =
        samples.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(samples.size()));
    // Empty or silent input gives minus infinity for both levels. A full-scale sine gives about 0,
    // -3.01 and a crest of 3.01.
    const double peakDb = 20.0 * std::log10(peak), rmsDb = 20.0 * std::log10(rms);
    return {peakDb, rmsDb, peakDb - rmsDb};
}

}  // namespace ombrel::tool
