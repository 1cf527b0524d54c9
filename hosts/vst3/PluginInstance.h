#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/vst3/HostApplication.h"
#include "hosts/vst3/ParameterChangeList.h"
#include "interfaces/vst3/ControllerInterfaces.h"
#include "interfaces/vst3/FactoryInterfaces.h"
#include "interfaces/vst3/ProcessorInterfaces.h"

namespace ombrel::hosts::vst3 {

// One instance of a one-object VST 3 effect (component and controller in
// one), made through a factory and set up as Ardour 7 does it: initialize
// for the component and again for the controller, stereo in and out, 32-bit
// samples, then active and processing. The destructor takes it down in the
// reverse order.
class PluginInstance {
public:
    struct Point {
        std::int32_t offset;
        double value;
    };

    PluginInstance(ombrel::vst3::IPluginFactory* factory, const ombrel::vst3::Uid& classId,
                   std::int32_t maxBlock = 4096, double sampleRate = 48000.0);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Whether every step of the set-up succeeded; error() says which did not.
    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    ombrel::vst3::IComponent* component() const { return component_; }
    ombrel::vst3::IAudioProcessor* processor() const { return processor_; }
    ombrel::vst3::IEditController* controller() const { return controller_; }

    // One block of 32-bit stereo, the points of parameter `id` with it;
    // `frames` 0 with null buffers is a host's flush of parameters. Allocates
    // nothing.
    ombrel::vst3::tresult process(float* const* inputs, float* const* outputs, std::int32_t frames,
                                  std::span<const Point> points = {}, ombrel::vst3::ParamID id = 0);
    // The output bus's silenceFlags after the last block: a bit for each
    // channel the processor says is silent.
    std::uint64_t silenceFlags() const { return silenceFlags_; }

    // setProcessing and setActive off, then on again, as before an export.
    void reactivate();

    // The component's state, or nothing if getState failed, through a
    // stream that takes at most `mostPerWrite` bytes per write.
    std::vector<std::uint8_t> componentState(std::int32_t mostPerWrite = 0x7FFFFFFF) const;
    // setState of the component, then setComponentState of the controller,
    // from a stream that hands out at most `mostPerRead` bytes per read.
    ombrel::vst3::tresult loadComponentState(const std::vector<std::uint8_t>& bytes,
                                             std::int32_t mostPerRead = 0x7FFFFFFF);

    // The controller's texts, as UTF-16 text narrowed to ASCII.
    std::string text(ombrel::vst3::ParamID id, double value) const;
    ombrel::vst3::tresult valueOf(ombrel::vst3::ParamID id, const std::string& text, double* value) const;

    // What IProcessContextRequirements answered, or nothing if the
    // processor does not offer the interface.
    std::optional<std::uint32_t> contextRequirements() const { return contextRequirements_; }

private:
    HostApplication host_;
    ParameterChangeList changes_;
    ombrel::vst3::IComponent* component_ = nullptr;
    ombrel::vst3::IAudioProcessor* processor_ = nullptr;
    ombrel::vst3::IEditController* controller_ = nullptr;
    std::int32_t initialized_ = 0;
    bool active_ = false;
    std::string error_;
    std::optional<std::uint32_t> contextRequirements_;
    std::uint64_t silenceFlags_ = 0;
};

// A UTF-16 text narrowed to ASCII, up to its terminator or `size` units.
std::string narrowed(const ombrel::vst3::char16* text, std::size_t size);

}  // namespace ombrel::hosts::vst3
