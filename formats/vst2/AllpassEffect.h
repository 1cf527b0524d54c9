#pragma once

#include <atomic>
#include <cstdint>

#include "effect/AllpassEngine.h"
#include "effect/Identity.h"
#include "formats/vst2/ExtendedEffect.h"

namespace ombrel::vst2 {

// Ombrel Demo as a VST 2 effect: each channel through its own all-pass
// cascade, then one gain; the identity and the texts come from the core.
class AllpassEffect : public AudioEffectX {
public:
    // Room for the program name: the longest name a host may pass, and its
    // zero byte.
    static constexpr std::size_t kProgramNameSize = kVstMaxProgNameLen + 1;

    explicit AllpassEffect(audioMasterCallback audioMaster);
    ~AllpassEffect() override;

    void setParameter(std::int32_t index, float value) override;
    float getParameter(std::int32_t index) override;
    void process(float** inputs, float** outputs, std::int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(std::int32_t index, char* label) override;
    void getParameterDisplay(std::int32_t index, char* text) override;
    void getParameterName(std::int32_t index, char* text) override;
    VstPlugCategory getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    std::int32_t getVendorVersion() override;
    std::int32_t getVstVersion() override;

    void processBlock(float** inputs, float** outputs, std::int32_t sampleFrames);

private:
    // Written by the host's parameter thread, read for every output sample on
    // the audio thread; a plain relaxed atomic is all that is needed.
    std::atomic<float> gain{effect::kParameterDefault};
    static_assert(std::atomic<float>::is_always_lock_free);

    // A host may set and read the name from two threads at once. Each byte is
    // copied on its own, so the worst a reader gets is a mix of two names, and
    // the last byte is never anything but zero.
    std::atomic<char> programName[kProgramNameSize]{};
    effect::AllpassEngine engine;  // channel 1's and channel 2's cascades
};

}  // namespace ombrel::vst2
