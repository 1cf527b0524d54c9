/*
 * Feeds interleaved audio to a plugin that works on separate channel buffers. Long runs are cut
 * into blocks; each block is split into the input buffers, processed, and joined again from the
 * output buffers. The buffers are allocated once, at the block size, and reused for each block.
 */
#include "tools/ombrel/Renderer.h"

#include <algorithm>

#include "tools/ombrel/Counted.h"
#include "tools/ombrel/Interleaving.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

Renderer::Renderer(PluginInstance& plugin, int channels, std::int32_t blockSize)
    : plugin_(plugin), channels_(static_cast<std::size_t>(channels)), blockSize_(blockSize)
{
    if (channels > plugin.inputs())
        throw ToolError("the input has " + counted(channels, "channel") +
                        " but the module takes " + std::to_string(plugin.inputs()));
    if (channels > plugin.outputs())
        throw ToolError("the input has " + counted(channels, "channel") +
                        " but the module gives " + std::to_string(plugin.outputs()));
    const auto size = static_cast<std::size_t>(blockSize);
    inputs_.assign(static_cast<std::size_t>(plugin.inputs()), std::vector<float>(size));
    outputs_.assign(static_cast<std::size_t>(plugin.outputs()), std::vector<float>(size));
    // Pointers are taken after the outer vectors have their final size. They stay valid because
    // the buffers are not resized later; code that resizes them must rebuild these lists.
    for (auto& buffer : inputs_)
        inputPointers_.push_back(buffer.data());
    for (auto& buffer : outputs_)
        outputPointers_.push_back(buffer.data());
}

void Renderer::process(const float* in, float* out, std::int64_t frames)
{
    const auto block = static_cast<std::int64_t>(blockSize_);
    // With blocks of 512, 1200 frames run as 512, 512 and 176. Each call begins a new block, so a
    // caller that splits a stream keeps full blocks only by passing multiples of the block size.
    for (std::int64_t start = 0; start < frames; start += block) {
        const auto offset = static_cast<std::size_t>(start) * channels_;
        processBlock(in + offset, out + offset,
                     static_cast<std::size_t>(std::min(block, frames - start)));
    }
}

void Renderer::processBlock(const float* in, float* out, std::size_t frames)
{
    // Must come first, as the mono case below copies from the buffer this fills. The frame count
    // must not exceed the block size, which is all the buffers hold.
    deinterleave(in, channels_, frames, inputPointers_.data());
    // The module's inputs beyond the file's get its one channel or silence,
    // every block: a module may have written into them.
    for (std::size_t input = channels_; input < inputs_.size(); ++input) {
        float* buffer = inputPointers_[input];
        if (channels_ == 1)
            std::copy_n(inputPointers_[0], frames, buffer);
        else
            std::fill_n(buffer, frames, 0.0f);
    }
    plugin_.process(inputPointers_.data(), outputPointers_.data(),
                    static_cast<std::int32_t>(frames));
    // Plugin outputs past the file's channel count are computed but dropped.
    interleave(outputPointers_.data(), channels_, frames, out);
}

}  // namespace ombrel::tool
