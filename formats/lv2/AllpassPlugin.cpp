// Ombrel Demo as an LV2 plug-in: its ports, the instance and the module's
// one export, lv2_descriptor. The host learns the ports from
// ombrel-demo.ttl; the signal runs through the same core as the VST 2 edition.

#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "dsp/StereoBlock.h"
#include "dsp/StereoCascades.h"
#include "effect/Identity.h"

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

    // The value of the gain port at the start of the current run(), which
    // the block routine applies to every frame of it. Only run() touches it.
    float gain = effect::kParameterDefault;

    // The signal's history, which activate() clears.
    dsp::StereoCascades history;

    void processBlock(const float* const* in, float* const* out, std::int32_t frames)
    {
        dsp::processBlock(history, dsp::GainSource::held(gain), in, out, frames,
                          dsp::OutputRule::SubnormalAsZero);
    }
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
    static_cast<AllpassPlugin*>(instance)->history = {};
}

// Audio thread. Allocates nothing, locks nothing, waits for nothing. The
// outputs may be the inputs' buffers, crossed or not. An unconnected gain
// port leaves the gain as it was; while an audio port is unconnected,
// nothing is processed.
void run(LV2_Handle instance, std::uint32_t sampleCount)
{
    auto& plugin = *static_cast<AllpassPlugin*>(instance);
    if (plugin.gainPort)
        plugin.gain = *plugin.gainPort;
    const float* in[] = {plugin.inputs[0], plugin.inputs[1]};
    float* out[] = {plugin.outputs[0], plugin.outputs[1]};
    if (!in[0] || !in[1] || !out[0] || !out[1])
        return;
    // The block routine counts frames in 32 signed bits.
    constexpr std::uint32_t kLongestBlock = std::numeric_limits<std::int32_t>::max();
    while (sampleCount > 0) {
        const std::uint32_t frames = std::min(sampleCount, kLongestBlock);
        plugin.processBlock(in, out, static_cast<std::int32_t>(frames));
        for (int c = 0; c < 2; ++c) {
            in[c] += frames;
            out[c] += frames;
        }
        sampleCount -= frames;
    }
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
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &ombrel::lv2::kDescriptor : nullptr;
}
