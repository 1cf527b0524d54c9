/*
 * Joins the C record a host holds to the C++ object behind it. The constructor fills the record
 * with the free functions below and a pointer back to the object; a host's call enters through one
 * of them, finds the object and ends in a virtual operation that a derived effect may replace.
 * Dispatcher calls take one more step, a switch that picks the operation and hands it the operands
 * it needs. The record is a member of the object, so effClose ends the life of both.
 */
#include "formats/vst2/BaseEffect.h"

#include <cstring>

#include "interfaces/vst2/Opcodes.h"

namespace ombrel::vst2 {

namespace {

// The record's entries: each finds its effect through `object` and forwards.

AudioEffect* effectOf(AEffect* record)
{
    // The constructor stored an AudioEffect pointer here, so the cast must name that same type;
    // casting to a derived class would skip the conversion from the base.
    return static_cast<AudioEffect*>(record->object);
}

std::intptr_t dispatchEntry(AEffect* record, std::int32_t opcode, std::int32_t index,
                            std::intptr_t value, void* ptr, float opt)
{
    AudioEffect* effect = effectOf(record);
    if (opcode == effClose) {
        // The effect handles the close while it is still whole, and only then is it deleted,
        // through the virtual destructor. The record goes with it, so the host may not use its
        // pointer after this call.
        effect->dispatcher(opcode, index, value, ptr, opt);
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

void processEntry(AEffect* record, float** inputs, float** outputs, std::int32_t sampleFrames)
{
    effectOf(record)->process(inputs, outputs, sampleFrames);
}

void processReplacingEntry(AEffect* record, float** inputs, float** outputs,
                           std::int32_t sampleFrames)
{
    effectOf(record)->processReplacing(inputs, outputs, sampleFrames);
}

void setParameterEntry(AEffect* record, std::int32_t index, float value)
{
    effectOf(record)->setParameter(index, value);
}

float getParameterEntry(AEffect* record, std::int32_t index)
{
    return effectOf(record)->getParameter(index);
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, std::int32_t numPrograms,
                         std::int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    // Zeroes the whole record first, so that flags, channel counts and any field not set below
    // start at 0 or null. Derived constructors run later and add theirs through the setters.
    std::memset(&cEffect, 0, sizeof cEffect);
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
}

AudioEffect::~AudioEffect() = default;

void AudioEffect::setProgram(std::int32_t program)
{
    if (program < numPrograms)
        curProgram = program;
}

void AudioEffect::getProgramName(char* name)
{
    name[0] = '\0';
}

void AudioEffect::getParameterLabel(std::int32_t, char* label)
{
    label[0] = '\0';
}

void AudioEffect::getParameterDisplay(std::int32_t, char* text)
{
    text[0] = '\0';
}

void AudioEffect::getParameterName(std::int32_t, char* text)
{
    text[0] = '\0';
}

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index,
                                      std::intptr_t value, void* ptr, float opt)
{
    // Numeric operands are 32-bit in the interface; only their low word counts.
    const auto value32 = static_cast<std::int32_t>(value);
    char* text = static_cast<char*>(ptr);

    switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram: setProgram(value32); return 0;
    case effGetProgram: return getProgram();
    // The text operations write or read through the pointer without testing it, so a null one is
    // stopped here and the host gets the usual 0.
    case effSetProgramName: if (text) setProgramName(text); return 0;
    case effGetProgramName: if (text) getProgramName(text); return 0;
    case effGetParamLabel: if (text) getParameterLabel(index, text); return 0;
    case effGetParamDisplay: if (text) getParameterDisplay(index, text); return 0;
    case effGetParamName: if (text) getParameterName(index, text); return 0;
    // Scales a level of 0 to 1 to a 16-bit range and drops the fraction: 0.5 gives 16383.5,
    // returned as 16383.
    case effGetVu: return static_cast<std::intptr_t>(getVu() * 32767.0);
    // The rate is the one operand here that travels in opt; the block size below comes in value.
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(value32); return 0;
    case effMainsChanged:
        if (value32 == 0)
            suspend();
        else
            resume();
        return 0;
    case effIdentify: return fourCharCode('N', 'v', 'E', 'f');
    default:
        // Editor requests (the effect has none), chunks (it keeps none),
        // and every number this level does not know.
        return 0;
    }
}

}  // namespace ombrel::vst2
