// The VST 3 edition behind the editions' common face: hosts/vst3's
// PluginModule and PluginInstance, the module's first class.
#include <algorithm>

#include "hosts/editions/Edition.h"
#include "hosts/vst3/PluginInstance.h"
#include "hosts/vst3/PluginModule.h"

namespace ombrel::hosts::editions {

namespace {

using namespace ombrel::vst3;
using vst3::PluginInstance;

constexpr std::int32_t kMostBytes = 0x7FFFFFFF;

// Limits before the cast, because a larger count would turn negative in 32 bits: 3,000,000,000
// becomes 2,147,483,647, not -1,294,967,296.
std::int32_t streamLimit(std::size_t bytes)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(bytes, kMostBytes));
}

class Vst3Instance final : public EditionInstance {
public:
    Vst3Instance(IPluginFactory* factory, const Uid& classId)
        : plugin_(std::make_unique<PluginInstance>(factory, classId))
    {
    }
    bool ready() const { return plugin_->ready(); }

    // The instance comes active from PluginInstance; a new set-up goes
    // between setActive off and on, as hosts do it.
    bool activate(double sampleRate, std::uint32_t maxFrames) override
    {
        IAudioProcessor* processor = plugin_->processor();
        IComponent* component = plugin_->component();
        ProcessSetup setup{kRealtime, kSample32, static_cast<std::int32_t>(maxFrames), sampleRate};
        // Processing stops before the component goes inactive and starts once it is active again;
        // VST 3 takes setupProcessing only while inactive.
        processor->setProcessing(0);
        component->setActive(0);
        // The answer is kept, not returned at once, so that after a refused set-up the component
        // is still switched on again, as it came; the refusal is joined in last.
        const bool setUp = processor->setupProcessing(&setup) == kResultOk;
        return component->setActive(1) == kResultOk && processor->setProcessing(1) == kResultOk && setUp;
    }

    BlockAnswer process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                        std::optional<double> gainAtStart) override
    {
        // The point is built even without a gain, but then an empty span is passed, so the 0.0
        // never reaches the plug-in.
        const PluginInstance::Point start{0, gainAtStart.value_or(0.0)};
        const tresult result =
            plugin_->process(const_cast<float* const*>(inputs), outputs, static_cast<std::int32_t>(frames),
                             gainAtStart ? std::span(&start, 1) : std::span<const PluginInstance::Point>{});
        return {result == kResultOk, plugin_->silenceFlags()};
    }

    bool flushGain(double gain) override
    {
        const PluginInstance::Point point{0, gain};
        // No buffers and zero frames leave the parameter change as all the call carries.
        return plugin_->process(nullptr, nullptr, 0, std::span(&point, 1)) == kResultOk;
    }

    // Read from the controller, not the processor, as a normalised value from 0 to 1.
    std::optional<double> gain() const override { return plugin_->controller()->getParamNormalized(0); }

    std::optional<std::string> text(double gain) const override
    {
        // Starts as zeros, so an answer that writes nothing still leaves terminated text.
        String128 text{};
        if (plugin_->controller()->getParamStringByValue(0, gain, text) != kResultOk)
            return std::nullopt;
        return vst3::narrowed(text, std::size(text));
    }

    std::optional<double> valueOf(const std::string& text) const override
    {
        double value = 0.0;
        if (plugin_->valueOf(0, text, &value) != kResultOk)
            return std::nullopt;
        return value;
    }

    std::optional<std::vector<std::uint8_t>> save(std::size_t mostPerWrite) const override
    {
        std::vector<std::uint8_t> bytes = plugin_->componentState(streamLimit(mostPerWrite));
        // componentState gives only bytes, so an empty state counts as a failed save, even if the
        // plug-in meant to write none.
        if (bytes.empty())
            return std::nullopt;
        return bytes;
    }

    bool load(const std::vector<std::uint8_t>& bytes, std::size_t mostPerRead) override
    {
        return plugin_->loadComponentState(bytes, streamLimit(mostPerRead)) == kResultOk;
    }

private:
    std::unique_ptr<PluginInstance> plugin_;
};

class Vst3Edition final : public Edition {
public:
    explicit Vst3Edition(const std::string& path) : Edition(true, true), module_(path)
    {
        // The edition keeps an error of its own, since a loaded module may still fail here for
        // want of a class. The factory is asked only if the module reported no error.
        error_ = module_.error();
        PClassInfo info{};
        if (error_.empty() && module_.factory()->getClassInfo(0, &info) != kResultOk)
            error_ = "the factory describes no class";
        classId_ = info.cid;
    }

    const std::string& error() const override { return error_; }
    std::unique_ptr<EditionInstance> instance() override
    {
        // error() must be empty before this, as only then did the factory describe the class to
        // make.
        return readyOrNone(std::make_unique<Vst3Instance>(module_.factory(), classId_));
    }

private:
    vst3::PluginModule module_;
    Uid classId_{};
    std::string error_;
};

}  // namespace

std::unique_ptr<Edition> vst3Edition(const std::string& path)
{
    // A module that fails to load still gives an edition; error() tells why.
    return std::make_unique<Vst3Edition>(path);
}

}  // namespace ombrel::hosts::editions
