#pragma once

#include <cstdint>

#include "interfaces/vst2/EffectRecord.h"

namespace ombrel::vst2 {

// The base level of the effect kit: owns the plug-in record, routes the
// record's five entries to the object, and turns opcodes 0 to 24 into
// operations that a derived effect replaces. Every operation left alone
// gives the neutral answer (0, false, nothing written).
class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms,
                std::int32_t numParams);
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }

    virtual std::intptr_t dispatcher(std::int32_t opcode, std::int32_t index,
                                     std::intptr_t value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setSampleRate(float sampleRate) { this->sampleRate = sampleRate; }
    virtual void setBlockSize(std::int32_t blockSize) { this->blockSize = blockSize; }

    virtual void setProgram(std::int32_t program);
    virtual std::int32_t getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name);

    virtual void setParameter(std::int32_t /*index*/, float /*value*/) {}
    virtual float getParameter(std::int32_t /*index*/) { return 0.0f; }
    virtual void getParameterLabel(std::int32_t index, char* label);
    virtual void getParameterDisplay(std::int32_t index, char* text);
    virtual void getParameterName(std::int32_t index, char* text);
    virtual float getVu() { return 0.0f; }

    virtual void process(float** /*inputs*/, float** /*outputs*/, std::int32_t /*sampleFrames*/) {}
    virtual void processReplacing(float** /*inputs*/, float** /*outputs*/,
                                  std::int32_t /*sampleFrames*/) {}

protected:
    void setNumInputs(std::int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(std::int32_t outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(std::int32_t id) { cEffect.uniqueID = id; }
    void canMono() { cEffect.flags |= effFlagsCanMono; }
    void canProcessReplacing() { cEffect.flags |= effFlagsCanReplacing; }

    AEffect cEffect;
    audioMasterCallback audioMaster;
    void* editor = nullptr;  // this kit has no editor class; the link stays none
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 1024;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t curProgram = 0;
};

}  // namespace ombrel::vst2
