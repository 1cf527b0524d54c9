#pragma once

#include <cstdint>
#include <string>

#include "tools/ombrel/PluginModule.h"
#include "vst2/EffectRecord.h"

namespace ombrel::tool {

// One open effect, driven through its record as a host does: open, sample
// rate, block size, resume and start before blocks; stop, suspend and
// close after them (the destructor finishes whatever is still running).
class PluginInstance {
public:
    PluginInstance(const PluginModule& module, float sampleRate, std::int32_t blockSize);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    const vst2::AEffect& record() const { return *effect_; }
    std::int32_t inputs() const { return effect_->numInputs; }
    std::int32_t outputs() const { return effect_->numOutputs; }
    bool canReplace() const;

    std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) const;
    // The text an opcode writes, kept to the buffer however much the module writes.
    std::string text(std::int32_t opcode, std::int32_t index = 0) const;

    std::string parameterName(std::int32_t index) const;
    float parameter(std::int32_t index) const;
    void setParameter(std::int32_t index, float value);

    void start();  // resume and start processing
    void stop();   // stop processing and suspend
    // `frames` frames from `inputs` into `outputs`, one pointer per module channel.
    void process(float** inputs, float** outputs, std::int32_t frames);

private:
    vst2::AEffect* effect_;
    bool running_ = false;
};

}  // namespace ombrel::tool
