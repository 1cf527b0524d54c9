/*
 * Connects the host's calls to the stereo block routine and answers its questions from the
 * identity constants. The atomic gain is the meeting point: setParameter stores it, while the
 * block routine, getParameter and getParameterDisplay load it. Both process entries take the same
 * path, and the cascades keep the filter history between calls.
 */
#include "effect/AllpassEffect.h"

#include <cstring>

#include "dsp/StereoBlock.h"
#include "effect/DecibelText.h"
#include "effect/Identity.h"

namespace ombrel::effect {

namespace {

// Copies the terminator too and knows no limit: the destination must hold the length plus one, 5
// bytes for "Gain".
void copyText(char* destination, const char* source)
{
    std::memcpy(destination, source, std::strlen(source) + 1);
}

}  // namespace

AllpassEffect::AllpassEffect(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, identity::kNumPrograms, identity::kNumParams)
{
    canMono();
    canProcessReplacing();
    // The block routine uses channels 0 and 1 of both pointer arrays unchecked, so these two
    // counts must stay at 2.
    setNumInputs(identity::kNumInputs);
    setNumOutputs(identity::kNumOutputs);
    setUniqueID(identity::kUniqueID);
    copyText(programName, identity::kDefaultProgramName);
}

AllpassEffect::~AllpassEffect() = default;

// The index is ignored because there is one parameter. Gain is loaded again for each output
// sample, so a store made during a block can take effect partway through it.
void AllpassEffect::setParameter(std::int32_t, float value)
{
    gain.store(value, std::memory_order_relaxed);
}

float AllpassEffect::getParameter(std::int32_t)
{
    return gain.load(std::memory_order_relaxed);
}

void AllpassEffect::processBlock(float** inputs, float** outputs, std::int32_t sampleFrames)
{
    dsp::processBlock(cascade1, cascade2, gain, inputs, outputs, sampleFrames);
}

void AllpassEffect::process(float** inputs, float** outputs, std::int32_t sampleFrames)
{
    processBlock(inputs, outputs, sampleFrames);
}

void AllpassEffect::processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames)
{
    processBlock(inputs, outputs, sampleFrames);
}

void AllpassEffect::setProgramName(char* name)
{
    // A name longer than the store is cut, and the source is read no further
    // than the store can take: a host's text need not be terminated in time.
    const std::size_t length = strnlen(name, kProgramNameSize - 1);
    std::memcpy(programName, name, length);
    // The length is at most kProgramNameSize - 1, so this index stays inside the store.
    programName[length] = '\0';
}

void AllpassEffect::getProgramName(char* name)
{
    copyText(name, programName);
}

void AllpassEffect::getParameterLabel(std::int32_t, char* label)
{
    copyText(label, identity::kParameterLabel);
}

void AllpassEffect::getParameterDisplay(std::int32_t, char* text)
{
    // A gain of 1 reads "0.000000", 0.1 reads "-20.0000" and 0 reads "-oo".
    dB2string(gain.load(std::memory_order_relaxed), text);
}

void AllpassEffect::getParameterName(std::int32_t, char* text)
{
    copyText(text, identity::kParameterName);
}

VstPlugCategory AllpassEffect::getPlugCategory()
{
    return identity::kCategory;
}

bool AllpassEffect::getEffectName(char* name)
{
    copyText(name, identity::kEffectName);
    return true;
}

bool AllpassEffect::getVendorString(char* text)
{
    copyText(text, identity::kVendorString);
    return true;
}

bool AllpassEffect::getProductString(char* text)
{
    copyText(text, identity::kProductString);
    return true;
}

std::int32_t AllpassEffect::getVendorVersion()
{
    return identity::kVendorVersion;
}

std::int32_t AllpassEffect::getVstVersion()
{
    return identity::kVstVersion;
}

}  // namespace ombrel::effect
