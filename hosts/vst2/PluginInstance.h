#pragma once

#include <cstdint>
#include <string>

#include "hosts/vst2/PluginModule.h"
#include "interfaces/vst2/EffectRecord.h"

namespace ombrel::hosts::vst2 {

// One instance of a module's effect, driven through its record as a host
// does. Opened, it has had open, sample rate and block size; `start` resumes
// it and starts processing before blocks, `stop` stops and suspends it after
// them. The destructor finishes whatever is still running and closes it.
class PluginInstance {
public:
    // A fresh instance: its record as the entry gave it, nothing dispatched yet.
    explicit PluginInstance(const PluginModule& module);
    // An instance opened for this sample rate and block size, which
    // HostCallback answers too.
    PluginInstance(const PluginModule& module, float sampleRate, std::int32_t blockSize);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    ombrel::vst2::AEffect* effect() const { return effect_; }
    const ombrel::vst2::AEffect& record() const { return *effect_; }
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
    // `frames` frames from `inputs` into `outputs`, one pointer per module
    // channel, through the replacing entry if the module has one.
    void process(float** inputs, float** outputs, std::int32_t frames);

    // Stops it if it runs and closes it: effClose's answer. The record is
    // gone after that, and the destructor has nothing left to do.
    std::intptr_t close();

private:
    ombrel::vst2::AEffect* effect_ = nullptr;
    bool running_ = false;
    bool closed_ = false;
};

}  // namespace ombrel::hosts::vst2
