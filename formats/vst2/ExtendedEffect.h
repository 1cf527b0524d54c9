#pragma once

#include <cstdint>

#include "formats/vst2/BaseEffect.h"

namespace ombrel::vst2 {

// The extended level of the effect kit: opcodes 25 to 76 as operations a
// derived effect replaces, with the kit's neutral answers. Every other opcode
// goes on to the base level.
class AudioEffectX : public AudioEffect {
public:
    using AudioEffect::AudioEffect;

    std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                             void* ptr, float opt) override;

    virtual bool canParameterBeAutomated(std::int32_t /*index*/) { return true; }
    virtual bool string2parameter(std::int32_t /*index*/, char* /*text*/) { return false; }
    virtual std::int32_t getNumCategories() { return 1; }
    virtual bool getProgramNameIndexed(std::int32_t /*category*/, std::int32_t /*index*/,
                                       char* /*text*/) { return false; }
    virtual bool copyProgram(std::int32_t /*destination*/) { return false; }
    virtual void inputConnected(std::int32_t /*index*/, bool /*state*/) {}
    virtual void outputConnected(std::int32_t /*index*/, bool /*state*/) {}
    virtual bool getInputProperties(std::int32_t /*index*/, void* /*properties*/) { return false; }
    virtual bool getOutputProperties(std::int32_t /*index*/, void* /*properties*/) { return false; }
    virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
    virtual bool setSpeakerArrangement(void* /*input*/, void* /*output*/) { return false; }
    virtual void setBlockSizeAndSampleRate(std::int32_t blockSize, float sampleRate)
    {
        this->blockSize = blockSize;
        this->sampleRate = sampleRate;
    }
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getErrorText(char* /*text*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual std::int32_t getVendorVersion() { return 0; }
    virtual std::intptr_t vendorSpecific(std::int32_t, std::intptr_t, void*, float) { return 0; }
    virtual std::int32_t canDo(char* /*text*/) { return 0; }
    virtual std::int32_t getGetTailSize() { return 0; }
    virtual bool getParameterProperties(std::int32_t /*index*/, void* /*properties*/)
    {
        return false;
    }
    virtual bool keysRequired() { return false; }
    virtual std::int32_t getVstVersion() { return 2300; }
    virtual std::int32_t getCurrentMidiProgram(std::int32_t /*channel*/, void* /*program*/)
    {
        return -1;
    }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    // The host hands the addresses of its two pointer slots; both are set to none.
    virtual bool getSpeakerArrangement(void** input, void** output);
    virtual std::int32_t startProcess() { return 0; }
    virtual std::int32_t stopProcess() { return 0; }
    virtual std::int32_t setTotalSampleToProcess(std::int32_t value) { return value; }
    virtual bool setPanLaw(std::int32_t /*type*/, float /*value*/) { return false; }
};

}  // namespace ombrel::vst2
