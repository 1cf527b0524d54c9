/*
 * Drives one effect through the function pointers in its record, from creation to effClose. Most
 * operations are opcodes sent through dispatch(), while parameters and audio use the record's own
 * entries. The expected order is construction, start(), process() for each block, stop(), then
 * close() or destruction. Two flags make repeated starts, stops and closes harmless, but nothing
 * else may touch the record once it is closed.
 */
#include "hosts/vst2/PluginInstance.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "hosts/vst2/HostCallback.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

namespace ombrel::hosts::vst2 {

namespace {

// Modules often write past the documented text limits; this is far past them.
constexpr std::size_t kTextBuffer = 1024;

}  // namespace

PluginInstance::PluginInstance(const PluginModule& module) : effect_(module.createEffect()) { }

PluginInstance::PluginInstance(const PluginModule& module, float sampleRate, std::int32_t blockSize)
{
    // Set first because the module may ask for the rate and block size from inside its entry. The
    // current id has to wait, since it is read from the record that the entry returns.
    HostCallback::instance().setProcessing(sampleRate, blockSize);
    effect_ = module.createEffect();
    HostCallback::instance().setCurrentId(effect_->uniqueID);
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
}

PluginInstance::~PluginInstance()
{
    close();
}

std::intptr_t PluginInstance::close()
{
    if (closed_)
        return 0;
    // Stopping needs the record, so it must come before effClose. A second close() sends nothing
    // and returns 0.
    stop();
    closed_ = true;
    return dispatch(effClose);
}

bool PluginInstance::canReplace() const
{
    // Both are required: the flag alone could lead to a call through a null pointer, and a pointer
    // without the flag is not announced as usable.
    return (effect_->flags & effFlagsCanReplacing) && effect_->processReplacing;
}

std::intptr_t PluginInstance::dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                       void* ptr, float opt) const
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(std::int32_t opcode, std::int32_t index) const
{
    // Zero-filled, so an opcode that writes nothing yields an empty string. The last byte is
    // cleared again afterwards, which ends the text at 1023 characters at most.
    std::array<char, kTextBuffer> buffer{};
    dispatch(opcode, index, 0, buffer.data());
    buffer.back() = '\0';
    return buffer.data();
}

std::string PluginInstance::parameterName(std::int32_t index) const
{
    return text(effGetParamName, index);
}

float PluginInstance::parameter(std::int32_t index) const
{
    return effect_->getParameter ? effect_->getParameter(effect_, index) : 0.0f;
}

void PluginInstance::setParameter(std::int32_t index, float value)
{
    if (!effect_->setParameter)
        throw std::runtime_error("the module takes no parameters");
    effect_->setParameter(effect_, index, value);
}

void PluginInstance::start()
{
    if (running_)
        return;
    // The effect is switched on before processing is announced; stop() undoes the two in the
    // opposite order.
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    running_ = true;
}

void PluginInstance::stop()
{
    if (!running_)
        return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    running_ = false;
}

void PluginInstance::process(float** inputs, float** outputs, std::int32_t frames)
{
    if (canReplace()) {
        effect_->processReplacing(effect_, inputs, outputs, frames);
        return;
    }
    // Reached only when replacing is unavailable. The outputs are cleared first because 0.25 left
    // from the last block would otherwise be added to this one. Each of the numOutputs channels
    // needs room for `frames` samples.
    if (!effect_->process)
        throw std::runtime_error("the module has no processing entry");
    // The accumulating entry adds to what the outputs hold.
    for (std::int32_t channel = 0; channel < effect_->numOutputs; ++channel)
        std::fill_n(outputs[channel], frames, 0.0f);
    effect_->process(effect_, inputs, outputs, frames);
}

}  // namespace ombrel::hosts::vst2
