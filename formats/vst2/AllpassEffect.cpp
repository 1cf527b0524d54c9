/*
 * Fills in the effect kit's operations for a plug-in with a single gain; host calls arrive here
 * through the kit's record and dispatcher. The parameter side and the audio side meet in one
 * atomic: setParameter stores the gain, and each block lends it to the engine, which keeps the
 * filter state. The program name is shared the same way, one atomic byte at a time. The fixed
 * texts are copied out under the interface's length limits, which are checked at compile time.
 */
#include "formats/vst2/AllpassEffect.h"

#include "effect/CopyText.h"
#include "effect/DecibelText.h"
#include "effect/Identity.h"
#include "formats/vst2/EffectIdentity.h"

namespace ombrel::vst2 {

namespace {

// The interface level this effect speaks: 2.3.
constexpr std::int32_t kVstVersion = 2300;

// sizeof counts the zero byte, so 1 comes off before the comparison with limits that leave it out.
// A text that passes fits whole in the limit + 1 bytes its getter allows.
static_assert(sizeof effect::kEffectName - 1 <= kVstMaxEffectNameLen);
static_assert(sizeof kProductString - 1 <= kVstMaxProductStrLen);
static_assert(sizeof kVendorString - 1 <= kVstMaxVendorStrLen);
static_assert(sizeof effect::kParameterName - 1 <= kVstMaxParamStrLen);
static_assert(sizeof effect::kParameterLabel - 1 <= kVstMaxParamStrLen);
static_assert(sizeof kDefaultProgramName - 1 <= kVstMaxProgNameLen);
static_assert(kUniqueID == fourCharCode('O', 'm', 'b', 'l'));

}  // namespace

AllpassEffect::AllpassEffect(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, effect::kNumParams)
{
    canMono();
    canProcessReplacing();
    setNumInputs(effect::kNumInputs);
    setNumOutputs(effect::kNumOutputs);
    setUniqueID(kUniqueID);
    // The cast leads to no write, as setProgramName only reads through the pointer. During
    // construction the call runs this class's version, even if a further class overrides it.
    setProgramName(const_cast<char*>(kDefaultProgramName));
}

AllpassEffect::~AllpassEffect() = default;

void AllpassEffect::setParameter(std::int32_t, float value)
{
    // The index is ignored, as every number means the one gain. The value is kept as given, so
    // getParameter returns exactly what the host set.
    gain.store(value, std::memory_order_relaxed);
}

float AllpassEffect::getParameter(std::int32_t)
{
    return gain.load(std::memory_order_relaxed);
}

void AllpassEffect::processBlock(float** inputs, float** outputs, std::int32_t sampleFrames)
{
    // Passes the atomic itself, not a value loaded once, so a gain set during a block can still
    // take effect within it.
    engine.runLive(gain, inputs, outputs, sampleFrames);
}

void AllpassEffect::process(float** inputs, float** outputs, std::int32_t sampleFrames)
{
    processBlock(inputs, outputs, sampleFrames);
}

void AllpassEffect::processReplacing(float** inputs, float** outputs, std::int32_t sampleFrames)
{
    processBlock(inputs, outputs, sampleFrames);
}

// Both directions stop at the zero byte or after the longest name the host may
// pass, whichever comes first: a host's text need not be terminated in time,
// and its buffer has room for that name and the zero byte, no more.
void AllpassEffect::setProgramName(char* name)
{
    std::size_t length = 0;
    for (; length < kProgramNameSize - 1 && name[length] != '\0'; ++length)
        programName[length].store(name[length], std::memory_order_relaxed);
    // Bytes after the zero keep their old values: "ab" set over "wxyz" leaves a, b, 0, z, and a
    // later read stops at the 0.
    programName[length].store('\0', std::memory_order_relaxed);
}

void AllpassEffect::getProgramName(char* name)
{
    std::size_t length = 0;
    while (length < kProgramNameSize - 1) {
        const char c = programName[length].load(std::memory_order_relaxed);
        if (c == '\0')
            break;
        name[length++] = c;
    }
    name[length] = '\0';
}

void AllpassEffect::getParameterLabel(std::int32_t, char* label)
{
    effect::copyText(effect::kParameterLabel, label, kVstMaxParamStrLen + 1);
}

void AllpassEffect::getParameterDisplay(std::int32_t, char* text)
{
    // dB2string is given no capacity, so the host's buffer must hold its 8 characters and the zero
    // byte.
    effect::dB2string(gain.load(std::memory_order_relaxed), text);
}

void AllpassEffect::getParameterName(std::int32_t, char* text)
{
    effect::copyText(effect::kParameterName, text, kVstMaxParamStrLen + 1);
}

VstPlugCategory AllpassEffect::getPlugCategory()
{
    return kPlugCategEffect;
}

bool AllpassEffect::getEffectName(char* name)
{
    effect::copyText(effect::kEffectName, name, kVstMaxEffectNameLen + 1);
    return true;
}

bool AllpassEffect::getVendorString(char* text)
{
    effect::copyText(kVendorString, text, kVstMaxVendorStrLen + 1);
    return true;
}

bool AllpassEffect::getProductString(char* text)
{
    effect::copyText(kProductString, text, kVstMaxProductStrLen + 1);
    return true;
}

std::int32_t AllpassEffect::getVendorVersion()
{
    return kVendorVersion;
}

std::int32_t AllpassEffect::getVstVersion()
{
    return kVstVersion;
}

}  // namespace ombrel::vst2
