/*
 * Takes a module's first plug-in through its life as a CLAP host does: created, initialised, asked
 * for its extensions, activated, set processing, run block by block, then taken down in reverse.
 * plugin_ is set only once init has succeeded, and the active and processing flags keep the
 * plug-in's answers, so take-down undoes only the steps that went through. ready() must be true
 * before the methods that drive the plug-in are called, since they go through plugin_.
 */
#include "hosts/clap/PluginInstance.h"

namespace ombrel::hosts::clap {

namespace {

// Refuses each event, so what the plug-in tries to send the host is dropped, yet it has a list to
// call.
bool noPush(const ombrel::clap::OutputEvents*, const ombrel::clap::EventHeader*)
{
    return false;
}

constexpr ombrel::clap::OutputEvents kNoOutputEvents = {nullptr, noPush};

}  // namespace

PluginInstance::PluginInstance(const PluginModule& module, HostRecord& host)
{
    const auto& factory = module.factory();
    const ombrel::clap::PluginDescriptor* descriptor = factory.getPluginDescriptor(&factory, 0);
    if (!descriptor)
        return;
    const ombrel::clap::Plugin* plugin = factory.createPlugin(&factory, host.record(), descriptor->id);
    if (!plugin)
        return;
    if (!plugin->init(plugin)) {
        // CLAP has the host destroy a plug-in whose init failed; plugin_ stays null, so the
        // destructor does not destroy it again.
        plugin->destroy(plugin);
        return;
    }
    plugin_ = plugin;
    const auto extension = [&](const char* id) { return plugin_->getExtension(plugin_, id); };
    audioPorts_ = static_cast<const ombrel::clap::PluginAudioPorts*>(extension(ombrel::clap::kExtAudioPorts));
    params_ = static_cast<const ombrel::clap::PluginParams*>(extension(ombrel::clap::kExtParams));
    state_ = static_cast<const ombrel::clap::PluginState*>(extension(ombrel::clap::kExtState));
    latency_ = static_cast<const ombrel::clap::PluginLatency*>(extension(ombrel::clap::kExtLatency));
}

PluginInstance::~PluginInstance()
{
    if (!plugin_)
        return;
    stopProcessing();
    deactivate();
    plugin_->destroy(plugin_);
}

bool PluginInstance::activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
    return active_;
}

void PluginInstance::deactivate()
{
    if (active_)
        plugin_->deactivate(plugin_);
    active_ = false;
}

bool PluginInstance::startProcessing()
{
    processing_ = plugin_->startProcessing(plugin_);
    return processing_;
}

void PluginInstance::stopProcessing()
{
    if (processing_)
        plugin_->stopProcessing(plugin_);
    processing_ = false;
}

ombrel::clap::ProcessStatus PluginInstance::process(const float* const* inputs, float* const* outputs,
                                                    std::uint32_t frames, const EventList& events)
{
    // The host's buffers are not the plug-in's to write, whatever the record says.
    ombrel::clap::AudioBuffer in{const_cast<float**>(inputs), nullptr, 2, 0, 0};
    // Starting with all bits set, the mask reads as a claim that both channels are constant if the
    // plug-in leaves the field alone.
    ombrel::clap::AudioBuffer out{const_cast<float**>(outputs), nullptr, 2, 0, ~std::uint64_t{0}};
    // CLAP reads -1 as no steady time and a null transport as a free-running host.
    const ombrel::clap::Process block{-1, frames, nullptr, &in, &out, 1, 1, events.list(), &kNoOutputEvents};
    const ombrel::clap::ProcessStatus status = plugin_->process(plugin_, &block);
    constantMask_ = out.constantMask;
    return status;
}

void PluginInstance::flush(const EventList& events)
{
    params_->flush(plugin_, events.list(), &kNoOutputEvents);
}

std::optional<double> PluginInstance::value() const
{
    double value = 0.0;
    return params_->getValue(plugin_, 0, &value) ? std::optional(value) : std::nullopt;
}

std::optional<std::string> PluginInstance::text(double value, std::uint32_t capacity) const
{
    char buffer[256];
    // The plug-in is told capacity as the buffer's size, so more than 256 is refused before the
    // call.
    if (capacity > sizeof buffer || !params_->valueToText(plugin_, 0, value, buffer, capacity))
        return std::nullopt;
    return std::string(buffer);
}

std::optional<double> PluginInstance::valueOf(const char* text) const
{
    double value = 0.0;
    return params_->textToValue(plugin_, 0, text, &value) ? std::optional(value) : std::nullopt;
}

}  // namespace ombrel::hosts::clap
