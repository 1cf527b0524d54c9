// The CLAP edition behind the editions' common face: hosts/clap's
// PluginModule and PluginInstance, the module's first plug-in.
#include "hosts/clap/EventList.h"
#include "hosts/clap/HostRecord.h"
#include "hosts/clap/MemoryInputStream.h"
#include "hosts/clap/MemoryOutputStream.h"
#include "hosts/clap/PluginInstance.h"
#include "hosts/clap/PluginModule.h"
#include "hosts/editions/Edition.h"

namespace ombrel::hosts::editions {

namespace {

using clap::EventList;

class ClapInstance final : public EditionInstance {
public:
    explicit ClapInstance(const clap::PluginModule& module)
        : plugin_(std::make_unique<clap::PluginInstance>(module, host_))
    {
    }
    bool ready() const { return plugin_->ready(); }

    bool activate(double sampleRate, std::uint32_t maxFrames) override
    {
        // CLAP allows activate only on an inactive plug-in, so a second call first undoes the
        // earlier one; on the first call both do nothing.
        plugin_->stopProcessing();
        plugin_->deactivate();
        return plugin_->activate(sampleRate, 1, maxFrames) && plugin_->startProcessing();
    }

    BlockAnswer process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                        std::optional<double> gainAtStart) override
    {
        // The list is kept between calls, so without this the last gain would go out again with a
        // block that has none.
        events_.clear();
        if (gainAtStart)
            events_.addValue(0, *gainAtStart);
        const ombrel::clap::ProcessStatus status = plugin_->process(inputs, outputs, frames, events_);
        // CLAP's other statuses only say whether the plug-in may sleep, so kProcessError alone
        // counts as not processed.
        return {status != ombrel::clap::kProcessError, plugin_->constantMask()};
    }

    bool flushGain(double gain) override
    {
        events_.clear();
        events_.addValue(0, gain);
        plugin_->flush(events_);
        return true;
    }

    std::optional<double> gain() const override { return plugin_->value(); }
    std::optional<std::string> text(double gain) const override { return plugin_->text(gain); }
    std::optional<double> valueOf(const std::string& text) const override { return plugin_->valueOf(text.c_str()); }

    std::optional<std::vector<std::uint8_t>> save(std::size_t mostPerWrite) const override
    {
        // Short writes make the plug-in come back with the rest: 10 bytes at 4 a write need three
        // writes.
        clap::MemoryOutputStream stream(mostPerWrite);
        if (!plugin_->save(stream))
            return std::nullopt;
        return std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end());
    }

    bool load(const std::vector<std::uint8_t>& bytes, std::size_t mostPerRead) override
    {
        // The temporary stream holds its own copy of the bytes and lives until load has returned.
        return plugin_->load(clap::MemoryInputStream({bytes.begin(), bytes.end()}, mostPerRead));
    }

private:
    // Declared before plugin_, so it exists when the plug-in is given its record and is still
    // there for calls made while the plug-in is destroyed.
    clap::HostRecord host_;
    std::unique_ptr<clap::PluginInstance> plugin_;
    EventList events_;
};

class ClapEdition final : public Edition {
public:
    explicit ClapEdition(const std::string& path) : Edition(true, true), module_(path) {}

    const std::string& error() const override { return module_.error(); }
    std::unique_ptr<EditionInstance> instance() override
    {
        // error() must be empty first, as the instance is made from the module's factory, which is
        // null after a failure.
        return readyOrNone(std::make_unique<ClapInstance>(module_));
    }

private:
    // The module's code and factory serve the instances, so the edition must outlive them.
    clap::PluginModule module_;
};

}  // namespace

std::unique_ptr<Edition> clapEdition(const std::string& path)
{
    return std::make_unique<ClapEdition>(path);
}

}  // namespace ombrel::hosts::editions
