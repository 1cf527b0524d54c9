// Any bytes as a component state, handed out a few bytes per read: the
// VST 3 edition takes exactly the streams whose first 12 bytes are a state
// that holds a gain from 0 to 1 (what follows is not its own) and refuses
// the rest, keeping its gain; it never reads further than the state;
// controller and component agree on the gain after.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "formats/vst3/PluginIdentity.h"
#include "fuzz/LoadedModule.h"
#include "hosts/vst3/MemoryStream.h"
#include "hosts/vst3/PluginInstance.h"
#include "hosts/vst3/PluginModule.h"

using namespace ombrel::vst3;
using ombrel::fuzz::require;
using ombrel::hosts::vst3::PluginInstance;
using ombrel::hosts::vst3::MemoryStream;
using ombrel::hosts::vst3::PluginModule;

namespace {

std::unique_ptr<PluginModule> module;

// What the state format says of the bytes a stream starts with: the gain,
// or nothing.
std::optional<double> gainOf(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "Omb1", 4) != 0)
        return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t{bytes[4 + static_cast<std::size_t>(i)]} << (8 * i);
    const double gain = std::bit_cast<double>(bits);
    return gain >= 0.0 && gain <= 1.0 ? std::optional(gain) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    module = std::make_unique<PluginModule>(OMBREL_MODULE_PATH);
    if (!module->factory()) {
        std::fprintf(stderr, "cannot load %s: %s\n", OMBREL_MODULE_PATH, module->error().c_str());
        std::exit(2);
    }
    return 0;
}

// The first byte: how many bytes a read hands out (1 to 16); the rest: the state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::int32_t mostPerRead = 1 + data[0] % 16;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    PluginInstance plugin(module->factory(), kAllpassClassId);
    require(plugin.ready(), "an instance sets up");
    const PluginInstance::Point quarter[] = {{0, 0.25}};
    plugin.process(nullptr, nullptr, 0, quarter);  // the gain before, for processor and controller

    MemoryStream stream(bytes, mostPerRead);
    const tresult result = plugin.component()->setState(&stream);
    require(stream.position() <= 12, "setState reads no further than a state");
    const std::optional<double> expected = gainOf(bytes);
    require((result == kResultOk) == expected.has_value(), "setState takes exactly the well-formed states");
    require(result == kResultOk || result == kResultFalse, "setState answers kResultOk or kResultFalse");
    const double gain = expected.value_or(0.25);
    require(plugin.controller()->getParamNormalized(0) == gain, "the controller shows the state's gain or the old one");

    MemoryStream controllerStream(bytes, mostPerRead);
    require((plugin.controller()->setComponentState(&controllerStream) == kResultOk) == expected.has_value(),
            "setComponentState takes the same states");
    const std::vector<std::uint8_t> saved = plugin.componentState();
    require(gainOf(saved) == gain, "the state saved holds the same gain");

    // The gain the processor took: a block of ones comes out at it (times
    // the filter), the same as a fresh instance set to that gain.
    float left[64], right[64], freshLeft[64], freshRight[64];
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = freshLeft[i] = freshRight[i] = i == 0 ? 1.0f : 0.0f;
    float* buffers[] = {left, right};
    plugin.process(buffers, buffers, 64);
    PluginInstance fresh(module->factory(), kAllpassClassId);
    float* freshBuffers[] = {freshLeft, freshRight};
    const PluginInstance::Point at[] = {{0, gain}};
    fresh.process(freshBuffers, freshBuffers, 64, at);
    require(std::memcmp(left, freshLeft, sizeof left) == 0 && std::memcmp(right, freshRight, sizeof right) == 0,
            "the processor runs at the gain the controller shows");
    return 0;
}
