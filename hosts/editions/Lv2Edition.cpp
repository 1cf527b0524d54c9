// The LV2 edition behind the editions' common face: the module's
// lv2_descriptor, an instance made as a host makes it, told the block
// lengths it will get (buf-size's options, with the URID map they need),
// its ports connected afresh for every run. LV2 keeps no state here and
// writes no texts.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <optional>

#include "hosts/editions/Edition.h"
#include "hosts/loader/ModuleFile.h"

namespace ombrel::hosts::editions {

namespace {

// The port indices the bundle's Turtle declares.
enum Port : std::uint32_t { kGain, kInput1, kInput2, kOutput1, kOutput2 };

// The features a host hands to instantiate: a URID map, and the options
// that announce the shortest and the longest block. They point into the
// object, which therefore stays where it was made.
class HostFeatures {
public:
    explicit HostFeatures(std::int32_t longestBlock) : longest_(longestBlock)
    {
        const LV2_URID integer = map(this, LV2_ATOM__Int);
        options_[0] = {LV2_OPTIONS_INSTANCE, 0, map(this, LV2_BUF_SIZE__minBlockLength), sizeof shortest_, integer,
                       &shortest_};
        options_[1] = {LV2_OPTIONS_INSTANCE, 0, map(this, LV2_BUF_SIZE__maxBlockLength), sizeof longest_, integer,
                       &longest_};
        options_[2] = {};
    }
    HostFeatures(const HostFeatures&) = delete;
    HostFeatures& operator=(const HostFeatures&) = delete;

    const LV2_Feature* const* features() const { return features_.data(); }

private:
    // Instantiation thread; the same number for the same URI, from 1 on.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        std::vector<std::string>& uris = static_cast<HostFeatures*>(handle)->uris_;
        const auto found = std::find(uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return static_cast<LV2_URID>(found - uris.begin() + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    std::vector<std::string> uris_;
    std::int32_t shortest_ = 1, longest_;
    std::array<LV2_Options_Option, 3> options_{};
    LV2_URID_Map map_{this, map};
    LV2_Feature mapFeature_{LV2_URID__map, &map_};
    LV2_Feature optionsFeature_{LV2_OPTIONS__options, options_.data()};
    std::array<const LV2_Feature*, 3> features_{&mapFeature_, &optionsFeature_, nullptr};
};

class Lv2Instance final : public EditionInstance {
public:
    Lv2Instance(const LV2_Descriptor& descriptor, const std::string& bundle) : d_(descriptor), bundle_(bundle)
    {
        instantiate(48000.0, 4096);
    }
    ~Lv2Instance() override { cleanup(); }
    bool ready() const { return handle_ != nullptr; }

    // LV2 takes the rate and the block lengths at instantiation.
    bool activate(double sampleRate, std::uint32_t maxFrames) override
    {
        cleanup();
        if (!instantiate(sampleRate, maxFrames))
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
    bool instantiate(double sampleRate, std::uint32_t maxFrames)
    {
        features_ = std::make_unique<HostFeatures>(static_cast<std::int32_t>(maxFrames));
        handle_ = d_.instantiate(&d_, sampleRate, bundle_.c_str(), features_->features());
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
    std::unique_ptr<HostFeatures> features_;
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
