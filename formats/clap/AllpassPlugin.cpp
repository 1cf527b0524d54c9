// Ombrel Demo as a CLAP plug-in: the descriptor and the instance with its
// entries and extensions (audio ports, params, state, latency); the factory
// and the module's export are in ModuleMain.cpp. The signal runs through the
// core's engine; each parameter event steps the gain from its own frame on.

#include "formats/clap/AllpassPlugin.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "dsp/FloatingPointMode.h"
#include "effect/AllpassEngine.h"
#include "effect/CopyText.h"
#include "effect/HostValue.h"
#include "effect/Identity.h"
#include "effect/StereoChannels.h"
#include "formats/clap/GainState.h"
#include "formats/clap/GainText.h"
#include "interfaces/clap/Extensions.h"

namespace ombrel::clap {

namespace {

// Hosts keep sessions under this id: it never changes.
constexpr char kPluginId[] = "example.ombrel.demo";
constexpr Id kGainId = 0;
constexpr const char* kFeatures[] = {"audio-effect", "filter", "stereo", nullptr};

}  // namespace

constexpr PluginDescriptor kAllpassDescriptor = {
    kInterfaceVersion, kPluginId, effect::kEffectName, effect::kMakerName, effect::kMakerHomepage, "", "",
    OMBREL_VERSION_STRING, effect::kEffectSummary, kFeatures,
};

namespace {

static_assert(effect::kNumInputs == 2 && effect::kNumOutputs == 2, "the block routine is stereo");
static_assert(std::atomic<double>::is_always_lock_free, "the audio thread hands the value over through it");

struct AllpassPlugin {
    explicit AllpassPlugin(const Host* host);

    Plugin plugin;  // what the host holds; its pluginData is this instance
    const Host* host;
    const HostParams* hostParams = nullptr;

    // The parameter's value, always from 0 to 1: set by process and flush on
    // the audio thread and by a state load on the main thread, read by
    // get_value and save on the main thread.
    std::atomic<double> value{effect::kParameterDefault};

    // The cascades, which activate and reset clear, and the block routine.
    // Only the audio thread uses it.
    effect::AllpassEngine engine;
};

AllpassPlugin& self(const Plugin* plugin)
{
    return *static_cast<AllpassPlugin*>(plugin->pluginData);
}

// The event if it sets our parameter; any other event is not ours to read.
const ParamValueEvent* gainEvent(const EventHeader* header)
{
    if (!header || header->spaceId != kCoreEventSpace || header->type != kEventParamValue ||
        header->size < sizeof(ParamValueEvent))
        return nullptr;
    const auto* event = reinterpret_cast<const ParamValueEvent*>(header);
    return event->paramId == kGainId ? event : nullptr;
}

std::uint32_t eventCount(const InputEvents* events)
{
    return events && events->size && events->get ? events->size(events) : 0;
}

// The two channels of a port's buffer, by the core's rule.
float* const* stereoChannels(const AudioBuffer* buffers, std::uint32_t count)
{
    return buffers && count > 0 ? effect::stereoChannels(buffers[0].data32, buffers[0].channelCount) : nullptr;
}

// --- The instance -----------------------------------------------------------

// Main thread, right after creation.
bool init(const Plugin* plugin)
{
    AllpassPlugin& p = self(plugin);
    if (p.host->getExtension)
        p.hostParams = static_cast<const HostParams*>(p.host->getExtension(p.host, kExtParams));
    return true;
}

// Main thread, deactivated.
void destroy(const Plugin* plugin)
{
    delete &self(plugin);
}

// Main thread. The coefficients do not follow the sample rate, and no block
// length needs anything: each activation only starts from silence.
bool activate(const Plugin* plugin, double, std::uint32_t, std::uint32_t)
{
    self(plugin).engine.restart();
    return true;
}

// Main thread.
void deactivate(const Plugin*) {}

// Audio thread.
bool startProcessing(const Plugin*)
{
    return true;
}

// Audio thread.
void stopProcessing(const Plugin*) {}

// Audio thread: silence again; the gain stays.
void reset(const Plugin* plugin)
{
    self(plugin).engine.restart();
}

// Audio thread. Allocates nothing, locks nothing, waits for nothing. Each
// value event sets the gain from its frame on; an event
// past the block's last frame counts from that frame, one before the
// previous event's from the previous event's. Without two stereo buffers
// the events still set the value, and nothing is written.
ProcessStatus process(const Plugin* plugin, const Process* block)
{
    AllpassPlugin& p = self(plugin);
    const dsp::DefaultFloatingPointMode defaultMode;  // for the conversions to float too
    const std::uint32_t frames = block->framesCount;
    const float* const* in = stereoChannels(block->audioInputs, block->audioInputsCount);
    float* const* out = stereoChannels(block->audioOutputs, block->audioOutputsCount);
    const bool audio = in && out;
    if (audio)
        p.engine.begin(in, out);
    double value = p.value.load(std::memory_order_relaxed);
    std::uint32_t at = 0;
    bool changed = false;
    const std::uint32_t count = eventCount(block->inEvents);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ParamValueEvent* event = gainEvent(block->inEvents->get(block->inEvents, i));
        if (!event)
            continue;
        const std::uint32_t time = std::clamp(event->header.time, at, std::max(frames, 1u) - 1);
        if (audio)
            p.engine.gather(static_cast<float>(value), time);
        at = time;
        value = effect::gainOfHostValue(event->value);
        changed = true;
    }
    // Stored only when an event changed it, so that a state loaded meanwhile
    // is not undone.
    if (changed)
        p.value.store(value, std::memory_order_relaxed);
    if (!audio)
        return kProcessError;
    p.engine.hold(static_cast<float>(value), frames);
    p.engine.end();
    block->audioOutputs[0].constantMask = 0;
    return kProcessContinue;
}

const void* getExtension(const Plugin* plugin, const char* id);

// Main thread: nothing asks for it.
void onMainThread(const Plugin*) {}

// --- audio-ports: one stereo main port each way, usable in place ---------------

// Main thread.
std::uint32_t audioPortCount(const Plugin*, bool)
{
    return 1;
}

// Main thread.
bool audioPortInfo(const Plugin*, std::uint32_t index, bool isInput, AudioPortInfo* info)
{
    if (index != 0 || !info)
        return false;
    *info = {};
    effect::copyText(isInput ? "Input" : "Output", info->name, std::size(info->name));
    info->flags = kAudioPortIsMain;  // Qtractor counts the channels of main ports only
    info->channelCount = 2;
    info->portType = kPortStereo;
    info->inPlacePair = 0;  // any output may share any input's buffer
    return true;
}

constexpr PluginAudioPorts kAudioPorts = {audioPortCount, audioPortInfo};

// --- params: Gain, 0 to 1, shown in decibels -------------------------------------

// Main thread.
std::uint32_t paramCount(const Plugin*)
{
    return 1;
}

// Main thread.
bool paramInfo(const Plugin*, std::uint32_t index, ParamInfo* info)
{
    if (index != 0 || !info)
        return false;
    *info = {};
    info->id = kGainId;
    info->flags = kParamIsAutomatable;
    effect::copyText(effect::kParameterName, info->name, std::size(info->name));
    info->minValue = effect::kParameterMinimum;
    info->maxValue = effect::kParameterMaximum;
    info->defaultValue = effect::kParameterDefault;
    return true;
}

// Main thread.
bool paramValue(const Plugin* plugin, Id id, double* value)
{
    if (id != kGainId || !value)
        return false;
    *value = self(plugin).value.load(std::memory_order_relaxed);
    return true;
}

// Main thread. The text of the gain the value stands for.
bool valueToText(const Plugin*, Id id, double value, char* buffer, std::uint32_t capacity)
{
    const dsp::DefaultFloatingPointMode defaultMode;
    return id == kGainId && writeGainText(static_cast<float>(effect::gainOfHostValue(value)), buffer, capacity);
}

// Main thread.
bool textToValue(const Plugin*, Id id, const char* text, double* value)
{
    const dsp::DefaultFloatingPointMode defaultMode;
    if (id != kGainId || !value)
        return false;
    const std::optional<double> read = readGainText(text);
    if (read)
        *value = *read;
    return read.has_value();
}

// Audio thread while active, main thread while not; never during process.
void flush(const Plugin* plugin, const InputEvents* in, const OutputEvents*)
{
    const dsp::DefaultFloatingPointMode defaultMode;
    AllpassPlugin& p = self(plugin);
    const std::uint32_t count = eventCount(in);
    for (std::uint32_t i = 0; i < count; ++i)
        if (const ParamValueEvent* event = gainEvent(in->get(in, i)))
            p.value.store(effect::gainOfHostValue(event->value), std::memory_order_relaxed);
}

constexpr PluginParams kParams = {paramCount, paramInfo, paramValue, valueToText, textToValue, flush};

// --- state: the gain (GainState.h) -------------------------------------------------

// Main thread.
bool saveState(const Plugin* plugin, const OutputStream* stream)
{
    return stream && saveGainState(*stream, self(plugin).value.load(std::memory_order_relaxed));
}

// Main thread. A state that does not load leaves the gain as it was.
bool loadState(const Plugin* plugin, const InputStream* stream)
{
    AllpassPlugin& p = self(plugin);
    const std::optional<double> gain = stream ? loadGainState(*stream) : std::nullopt;
    if (!gain)
        return false;
    p.value.store(*gain, std::memory_order_relaxed);
    if (p.hostParams && p.hostParams->rescan)
        p.hostParams->rescan(p.host, kParamRescanValues);
    return true;
}

constexpr PluginState kState = {saveState, loadState};

// --- latency: none -------------------------------------------------------------------

// Main thread.
std::uint32_t latency(const Plugin*)
{
    return 0;
}

constexpr PluginLatency kLatency = {latency};

// Any thread. No tail extension: like the VST 2 edition, the effect is
// processed on and on (docs/clap.md says why).
const void* getExtension(const Plugin*, const char* id)
{
    if (!id)
        return nullptr;
    if (std::strcmp(id, kExtAudioPorts) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, kExtParams) == 0)
        return &kParams;
    if (std::strcmp(id, kExtState) == 0)
        return &kState;
    if (std::strcmp(id, kExtLatency) == 0)
        return &kLatency;
    return nullptr;
}

AllpassPlugin::AllpassPlugin(const Host* host)
    : plugin{&kAllpassDescriptor, this, init, destroy, activate, deactivate, startProcessing, stopProcessing, reset,
             process, getExtension, onMainThread},
      host(host)
{
}

}  // namespace

// Any thread; calls nothing of the host.
const Plugin* createAllpassPlugin(const Host* host)
{
    auto* p = new (std::nothrow) AllpassPlugin(host);
    return p ? &p->plugin : nullptr;
}

}  // namespace ombrel::clap
