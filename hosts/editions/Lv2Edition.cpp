// The LV2 edition behind the editions' common face: the module's
// lv2_descriptor, an instance made as a host without features makes it, its
// ports connected afresh for every run. LV2 keeps no state here, writes no
// texts and announces no block size.
#include <lv2/core/lv2.h>

#include <optional>

#include "hosts/editions/Edition.h"
#include "hosts/loader/ModuleFile.h"

namespace ombrel::hosts::editions {

namespace {

// The port indices the bundle's Turtle declares.
enum Port : std::uint32_t { kGain, kInput1, kInput2, kOutput1, kOutput2 };

class Lv2Instance final : public EditionInstance {
public:
    Lv2Instance(const LV2_Descriptor& descriptor, const std::string& bundle) : d_(descriptor), bundle_(bundle)
    {
        instantiate(48000.0);
    }
    ~Lv2Instance() override { cleanup(); }
    bool ready() const { return handle_ != nullptr; }

    bool activate(double sampleRate, std::uint32_t) override
    {
        cleanup();
        if (!instantiate(sampleRate))
            return false;
        if (d_.activate)
            d_.activate(handle_);
        active_ = true;
        return true;
    }

    BlockAnswer process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                        std::optional<double> gainAtStart) override
    {
        if (gainAtStart)
            gain_ = static_cast<float>(*gainAtStart);
        d_.connect_port(handle_, kGain, &gain_);
        d_.connect_port(handle_, kInput1, const_cast<float*>(inputs[0]));
        d_.connect_port(handle_, kInput2, const_cast<float*>(inputs[1]));
        d_.connect_port(handle_, kOutput1, outputs[0]);
        d_.connect_port(handle_, kOutput2, outputs[1]);
        d_.run(handle_, frames);
        return {true, 0};
    }

    bool flushGain(double) override { return false; }
    std::optional<double> gain() const override { return std::nullopt; }
    std::optional<std::string> text(double) const override { return std::nullopt; }
    std::optional<double> valueOf(const std::string&) const override { return std::nullopt; }
    std::optional<std::vector<std::uint8_t>> save(std::size_t) const override { return std::nullopt; }
    bool load(const std::vector<std::uint8_t>&, std::size_t) override { return false; }

private:
    bool instantiate(double sampleRate)
    {
        static constexpr const LV2_Feature* kNoFeatures[] = {nullptr};
        handle_ = d_.instantiate(&d_, sampleRate, bundle_.c_str(), kNoFeatures);
        return handle_ != nullptr;
    }
    void cleanup()
    {
        if (!handle_)
            return;
        if (active_ && d_.deactivate)
            d_.deactivate(handle_);
        active_ = false;
        d_.cleanup(handle_);
        handle_ = nullptr;
    }

    const LV2_Descriptor& d_;
    std::string bundle_;
    LV2_Handle handle_ = nullptr;
    bool active_ = false;
    float gain_ = 1.0f;
};

class Lv2Edition final : public Edition {
public:
    Lv2Edition(const std::string& path, const std::string& bundle) : Edition(false, false), bundle_(bundle)
    {
        try {
            file_.emplace(path);
        } catch (const std::exception& e) {
            error_ = e.what();
            return;
        }
        const auto entry = reinterpret_cast<LV2_Descriptor_Function>(file_->symbol("lv2_descriptor"));
        descriptor_ = entry ? entry(0) : nullptr;
        if (!descriptor_)
            error_ = "no lv2_descriptor, or no plug-in at index 0";
    }

    const std::string& error() const override { return error_; }
    std::unique_ptr<EditionInstance> instance() override
    {
        return readyOrNone(std::make_unique<Lv2Instance>(*descriptor_, bundle_));
    }

private:
    std::optional<loader::ModuleFile> file_;
    std::string bundle_;
    const LV2_Descriptor* descriptor_ = nullptr;
    std::string error_;
};

}  // namespace

std::unique_ptr<Edition> lv2Edition(const std::string& path, const std::string& bundle)
{
    return std::make_unique<Lv2Edition>(path, bundle);
}

}  // namespace ombrel::hosts::editions
