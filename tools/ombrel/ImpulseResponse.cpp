/*
 * Feeds a one-sample impulse through a running module block by block and collects the first output
 * until it has stayed quiet long enough or the length limit is reached. The quiet tail is then cut
 * off.
 */
#include "tools/ombrel/ImpulseResponse.h"

#include <algorithm>
#include <cmath>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

ImpulseResponse ImpulseResponse::measure(PluginInstance& plugin, std::int32_t blockSize)
{
    if (plugin.inputs() < 1 || plugin.outputs() < 1)
        throw ToolError("the module needs an input and an output to be measured");
    const auto size = static_cast<std::size_t>(blockSize);
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(plugin.inputs()),
                                           std::vector<float>(size, 0.0f));
    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(plugin.outputs()),
                                            std::vector<float>(size, 0.0f));
    std::vector<float*> in, out;
    for (auto& buffer : inputs) {
        // Writes to the first sample, so blockSize must be at least 1.
        buffer[0] = 1.0f;
        in.push_back(buffer.data());
    }
    for (auto& buffer : outputs)
        out.push_back(buffer.data());

    ImpulseResponse response;
    double peak = 0.0;
    std::size_t lastLoud = 0;  // one past the last sample above the threshold
    plugin.start();
    while (response.samples.size() < kMaxLength) {
        plugin.process(in.data(), out.data(), blockSize);
        // The impulse belongs to the first block only; left in place it would repeat with every
        // block.
        for (auto& buffer : inputs)
            buffer[0] = 0.0f;
        for (float y : outputs[0]) {
            const double magnitude = std::fabs(static_cast<double>(y));
            // Checked before the peak is updated, because std::max would pass over a NaN
            // unnoticed.
            if (!std::isfinite(magnitude))
                throw ToolError("the module's impulse response is not finite");
            peak = std::max(peak, magnitude);
            response.samples.push_back(y);
            if (magnitude > kThreshold * peak)
                lastLoud = response.samples.size();
        }
        // Silence before the first sound does not count as settled. With blocks of 512 and the
        // last loud sample at 3000, the loop stops at 11264 samples and the result is trimmed to
        // 3000.
        if (peak > 0.0 && response.samples.size() - lastLoud >= kQuietWindow) {
            response.settled = true;
            break;
        }
    }
    plugin.stop();
    if (peak == 0.0)
        throw ToolError("the module's impulse response is silent");
    response.samples.resize(std::min(response.samples.size(), std::max<std::size_t>(lastLoud, 1)));
    return response;
}

}  // namespace ombrel::tool
