#pragma once

#include <vector>

namespace ombrel::tool {

// The levels a mixing engineer reads off a meter, relative to full scale
// (a full-scale square wave is 0 dBFS RMS).
struct LevelStats {
    double peakDbfs;
    double rmsDbfs;
    double crestDb;  // peak over RMS

    static LevelStats of(const std::vector<float>& samples);
};

}  // namespace ombrel::tool
