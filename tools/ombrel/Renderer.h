#pragma once

#include <cstdint>
#include <vector>

#include "tools/ombrel/Vst2Host.h"

namespace ombrel::tool {

// Runs interleaved audio of a file's channels through a module in blocks of
// `blockSize` frames. A mono file feeds every module input and takes output
// 1; a file with more channels feeds that many inputs (the rest get silence)
// and takes as many outputs.
class Renderer {
public:
    Renderer(PluginInstance& plugin, int channels, std::int32_t blockSize);

    // `frames` interleaved frames from `in` to `out`, as consecutive blocks
    // of `blockSize()` frames, the last one short if need be.
    void process(const float* in, float* out, std::int64_t frames);
    std::int32_t blockSize() const { return blockSize_; }

private:
    void processBlock(const float* in, float* out, std::size_t frames);

    PluginInstance& plugin_;
    std::size_t channels_;
    std::int32_t blockSize_;
    std::vector<std::vector<float>> inputs_, outputs_;
    std::vector<float*> inputPointers_, outputPointers_;
};

}  // namespace ombrel::tool
