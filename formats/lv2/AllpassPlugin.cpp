// Ombrel Demo as an LV2 plug-in: its ports, the instance and the module's
// one export, lv2_descriptor. The host learns the ports from
// ombrel-demo.ttl; the signal runs through the same core as the VST 2 edition.

#include <lv2/core/lv2.h>

#include <cstdint>
#include <new>

#include "effect/AllpassEngine.h"
#include "effect/HostValue.h"
#include "effect/Identity.h"
#include "effect/StereoChannels.h"
#include "formats/ModuleExport.h"

namespace ombrel::lv2 {

namespace {

// The port indices of ombrel-demo.ttl.
enum Port : std::uint32_t { kGain, kInput1, kInput2, kOutput1, kOutput2 };

static_assert(effect::kNumInputs == 2 && effect::kNumOutputs == 2, "the block routine is stereo");

struct AllpassPlugin {
    // Where the host connected the ports; any of them may still be unconnected.
    const float* gainPort = nullptr;
    const float* inputs[2] = {};
    float* outputs[2] = {};

    // The cascades, which activate() clears, and the gain of the port at the
    // start of the current run(), applied to every frame of it. Only run()
    // and activate() touch it.
    effect::AllpassEngine engine;
};

// Instantiation thread. The filter's coefficients are fixed, so every
// sample rate gets the same instance; there is no feature it needs.
LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    return new (std::nothrow) AllpassPlugin;
}

// Audio thread (or any thread while the instance does not run). A port
// index the plug-in does not have is ignored.
void connectPort(LV2_Handle instance, std::uint32_t port, void* data)
{
    auto& plugin = *static_cast<AllpassPlugin*>(instance);
    switch (port) {
    case kGain: plugin.gainPort = static_cast<const float*>(data); break;
    case kInput1: plugin.inputs[0] = static_cast<const float*>(data); break;
    case kInput2: plugin.inputs[1] = static_cast<const float*>(data); break;
    case kOutput1: plugin.outputs[0] = static_cast<float*>(data); break;
    case kOutput2: plugin.outputs[1] = static_cast<float*>(data); break;
    default: break;
    }
}

// Instantiation thread. A host activates an instance before its first run
// and again after each deactivation; each time it starts from silence.
void activate(LV2_Handle instance)
{
    static_cast<AllpassPlugin*>(instance)->engine.restart();
}

// Audio thread. Allocates nothing, locks nothing, waits for nothing. The
// outputs may be the inputs' buffers, crossed or not. An unconnected gain
// port leaves the gain as it was; a value outside 0 to 1 is taken to the
// nearer end, NaN as 0. While an audio port is unconnected, nothing is
// processed.
void run(LV2_Handle instance, std::uint32_t sampleCount)
{
    auto& plugin = *static_cast<AllpassPlugin*>(instance);
    if (plugin.gainPort)
        plugin.engine.setGain(effect::gainOfHostValue(*plugin.gainPort));
    const float* const* in = effect::stereoChannels(plugin.inputs, 2);
    float* const* out = effect::stereoChannels(plugin.outputs, 2);
    if (in && out)
        plugin.engine.run(in, out, sampleCount);
}

// Instantiation thread.
void deactivate(LV2_Handle) {}

// Instantiation thread.
void cleanup(LV2_Handle instance)
{
    delete static_cast<AllpassPlugin*>(instance);
}

// Discovery thread: the plug-in offers no extension.
const void* extensionData(const char*)
{
    return nullptr;
}

constexpr LV2_Descriptor kDescriptor = {
    OMBREL_LV2_URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

}  // namespace

}  // namespace ombrel::lv2

// Discovery thread: the one plug-in of this module is number 0.
OMBREL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &ombrel::lv2::kDescriptor : nullptr;
}
