#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ombrel::hosts::editions {

// What a host sees of one process call, whatever the format.
struct BlockAnswer {
    bool processed;
    // A bit for each output channel the plug-in says holds one value
    // throughout the block (CLAP's constant_mask, VST 3's silenceFlags).
    std::uint64_t constantChannels;
};

// One instance of an edition, driven through its format's host side the
// same way whatever the format, so that one copy of the rules every host
// holds a plug-in to serves every edition. What a format has not (LV2 keeps
// no state and writes no texts) answers nothing.
class EditionInstance {
public:
    virtual ~EditionInstance() = default;

    // Active and processing at this rate, told that blocks will have at most
    // `maxFrames` (LV2 through buf-size's options); a second call starts anew.
    virtual bool activate(double sampleRate, std::uint32_t maxFrames) = 0;
    // One stereo block; `gainAtStart`, if given, goes with it as the gain's
    // change at frame 0.
    virtual BlockAnswer process(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                                std::optional<double> gainAtStart = {}) = 0;
    // The gain set outside any block (CLAP's flush, VST 3's flush of
    // parameters); nothing where the format has no such call.
    virtual bool flushGain(double gain) = 0;
    // The gain the instance reports to its host.
    virtual std::optional<double> gain() const = 0;

    virtual std::optional<std::string> text(double gain) const = 0;
    virtual std::optional<double> valueOf(const std::string& text) const = 0;

    // The state, through a stream that takes at most `mostPerWrite` bytes a
    // call; nothing if saving failed.
    virtual std::optional<std::vector<std::uint8_t>> save(std::size_t mostPerWrite) const = 0;
    // Loads the bytes through a stream that gives at most `mostPerRead`
    // bytes a call; whether the instance took them.
    virtual bool load(const std::vector<std::uint8_t>& bytes, std::size_t mostPerRead) = 0;
};

// A module of one edition, loaded as its hosts load it.
class Edition {
public:
    Edition(bool hasState, bool hasTexts) : hasState_(hasState), hasTexts_(hasTexts) {}
    virtual ~Edition() = default;
    // Empty once the module is loaded and its entry answered.
    virtual const std::string& error() const = 0;
    // A new instance, made and initialised but not yet active; null if the
    // module made none.
    virtual std::unique_ptr<EditionInstance> instance() = 0;
    // Whether its instances keep a state, and write and read texts.
    bool hasState() const { return hasState_; }
    bool hasTexts() const { return hasTexts_; }

protected:
    // The instance if its set-up went through, else null.
    template <typename Instance>
    static std::unique_ptr<EditionInstance> readyOrNone(std::unique_ptr<Instance> made)
    {
        if (!made->ready())
            return nullptr;
        return made;
    }

private:
    bool hasState_, hasTexts_;
};

// The editions' modules, by the path of their binary.
std::unique_ptr<Edition> vst3Edition(const std::string& path);
std::unique_ptr<Edition> clapEdition(const std::string& path);
std::unique_ptr<Edition> lv2Edition(const std::string& path, const std::string& bundle);

}  // namespace ombrel::hosts::editions
