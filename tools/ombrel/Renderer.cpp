#include "tools/ombrel/Renderer.h"

#include <algorithm>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

Renderer::Renderer(PluginInstance& plugin, int channels, std::int32_t blockSize)
    : plugin_(plugin), channels_(channels), blockSize_(blockSize)
{
    if (channels > plugin.inputs())
        throw ToolError("the input has " + std::to_string(channels) +
                        " channels but the module takes " + std::to_string(plugin.inputs()));
    if (channels > plugin.outputs())
        throw ToolError("the input has " + std::to_string(channels) +
                        " channels but the module gives " + std::to_string(plugin.outputs()));
    const auto size = static_cast<std::size_t>(blockSize);
    inputs_.assign(static_cast<std::size_t>(plugin.inputs()), std::vector<float>(size));
    outputs_.assign(static_cast<std::size_t>(plugin.outputs()), std::vector<float>(size));
    for (auto& buffer : inputs_)
        inputPointers_.push_back(buffer.data());
    for (auto& buffer : outputs_)
        outputPointers_.push_back(buffer.data());
    interleaved_.resize(size * static_cast<std::size_t>(channels));
}

const std::vector<float>& Renderer::process(const float* interleaved, std::int32_t frames)
{
    if (frames < 0 || frames > blockSize_)
        throw ToolError("internal: block of " + std::to_string(frames) + " frames");
    const auto count = static_cast<std::size_t>(frames);
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t input = 0; input < inputs_.size(); ++input) {
        float* buffer = inputs_[input].data();
        if (channels == 1 || input < channels) {
            const std::size_t source = channels == 1 ? 0 : input;
            for (std::size_t i = 0; i < count; ++i)
                buffer[i] = interleaved[i * channels + source];
        } else {
            std::fill_n(buffer, count, 0.0f);
        }
    }
    plugin_.process(inputPointers_.data(), outputPointers_.data(), frames);
    interleaved_.resize(count * channels);
    for (std::size_t channel = 0; channel < channels; ++channel)
        for (std::size_t i = 0; i < count; ++i)
            interleaved_[i * channels + channel] = outputs_[channel][i];
    return interleaved_;
}

}  // namespace ombrel::tool
