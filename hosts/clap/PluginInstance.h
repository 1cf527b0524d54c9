#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hosts/clap/EventList.h"
#include "hosts/clap/HostRecord.h"
#include "hosts/clap/MemoryInputStream.h"
#include "hosts/clap/MemoryOutputStream.h"
#include "hosts/clap/PluginModule.h"
#include "interfaces/clap/Extensions.h"
#include "interfaces/clap/Interface.h"

namespace ombrel::hosts::clap {

// One plug-in of a module, made by its factory and initialised, driven as a
// host does: its extensions are asked for once, after init. At the end it is
// stopped, deactivated and destroyed in that order, as far as it got.
class PluginInstance {
public:
    // The module's first plug-in.
    PluginInstance(const PluginModule& module, HostRecord& host);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    bool ready() const { return plugin_ != nullptr; }
    const ombrel::clap::Plugin& plugin() const { return *plugin_; }
    const ombrel::clap::PluginAudioPorts* audioPorts() const { return audioPorts_; }
    const ombrel::clap::PluginParams* params() const { return params_; }
    const ombrel::clap::PluginState* state() const { return state_; }
    const ombrel::clap::PluginLatency* latency() const { return latency_; }

    bool activate(double sampleRate = 48000.0, std::uint32_t minFrames = 1, std::uint32_t maxFrames = 8192);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset() { plugin_->reset(plugin_); }

    // One block of two channels; the outputs may be the inputs. Allocates
    // nothing.
    ombrel::clap::ProcessStatus process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                                        const EventList& events);
    // The output port's constant_mask after the last block: a bit for each
    // channel the plug-in says holds one value throughout.
    std::uint64_t constantMask() const { return constantMask_; }
    void flush(const EventList& events);

    std::optional<double> value() const;
    std::optional<std::string> text(double value, std::uint32_t capacity = 64) const;
    std::optional<double> valueOf(const char* text) const;

    bool save(MemoryOutputStream& stream) const { return state_->save(plugin_, stream.stream()); }
    bool load(const MemoryInputStream& stream) { return state_->load(plugin_, stream.stream()); }

private:
    const ombrel::clap::Plugin* plugin_ = nullptr;
    bool active_ = false, processing_ = false;
    std::uint64_t constantMask_ = 0;
    const ombrel::clap::PluginAudioPorts* audioPorts_ = nullptr;
    const ombrel::clap::PluginParams* params_ = nullptr;
    const ombrel::clap::PluginState* state_ = nullptr;
    const ombrel::clap::PluginLatency* latency_ = nullptr;
};

}  // namespace ombrel::hosts::clap
