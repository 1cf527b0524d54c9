#pragma once

#include <cstdint>
#include <vector>

#include "tools/ombrel/PluginInstance.h"

namespace ombrel::tool {

// Runs interleaved audio of a file's channels through a module, one block at
// a time. A mono file feeds every module input and takes output 1; a file
// with more channels feeds that many inputs (the rest get silence) and takes
// as many outputs.
class Renderer {
public:
    Renderer(PluginInstance& plugin, int channels, std::int32_t blockSize);

    // Up to one block of frames; the result holds `frames` interleaved frames.
    const std::vector<float>& process(const float* interleaved, std::int32_t frames);
    std::int32_t blockSize() const { return blockSize_; }

private:
    PluginInstance& plugin_;
    int channels_;
    std::int32_t blockSize_;
    std::vector<std::vector<float>> inputs_, outputs_;
    std::vector<float*> inputPointers_, outputPointers_;
    std::vector<float> interleaved_;
};

}  // namespace ombrel::tool
