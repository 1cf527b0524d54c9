/*
 * Answers a module's requests from settings held for the whole process and logs each one. The
 * callback works out the answer first, then claims a slot in the record with an atomic counter,
 * fills it, and prints the request if verbose. A slot is counted before it is filled, so
 * requests() is for times when no callback is under way. The settings are atomics, since a module
 * may call from its audio thread while another thread changes them.
 */
#include "vst2/HostCallback.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "effect/Identity.h"
#include "vst2/EffectIdentity.h"
#include "vst2/Opcodes.h"

using namespace ombrel::vst2;

namespace ombrel::hosts::vst2 {

namespace {

// The opcode is the index, so order and gaps matter: "(5)" holds the place of an unnamed opcode,
// and without it 6 would no longer give audioMasterWantMidi.
constexpr std::array<const char*, 50> kOpcodeNames = {
    "audioMasterAutomate",
    "audioMasterVersion",
    "audioMasterCurrentId",
    "audioMasterIdle",
    "audioMasterPinConnected",
    "(5)",
    "audioMasterWantMidi",
    "audioMasterGetTime",
    "audioMasterProcessEvents",
    "audioMasterSetTime",
    "audioMasterTempoAt",
    "audioMasterGetNumAutomatableParameters",
    "audioMasterGetParameterQuantization",
    "audioMasterIOChanged",
    "audioMasterNeedIdle",
    "audioMasterSizeWindow",
    "audioMasterGetSampleRate",
    "audioMasterGetBlockSize",
    "audioMasterGetInputLatency",
    "audioMasterGetOutputLatency",
    "audioMasterGetPreviousPlug",
    "audioMasterGetNextPlug",
    "audioMasterWillReplaceOrAccumulate",
    "audioMasterGetCurrentProcessLevel",
    "audioMasterGetAutomationState",
    "audioMasterOfflineStart",
    "audioMasterOfflineRead",
    "audioMasterOfflineWrite",
    "audioMasterOfflineGetCurrentPass",
    "audioMasterOfflineGetCurrentMetaPass",
    "audioMasterSetOutputSampleRate",
    "audioMasterGetOutputSpeakerArrangement",
    "audioMasterGetVendorString",
    "audioMasterGetProductString",
    "audioMasterGetVendorVersion",
    "audioMasterVendorSpecific",
    "audioMasterSetIcon",
    "audioMasterCanDo",
    "audioMasterGetLanguage",
    "audioMasterOpenWindow",
    "audioMasterCloseWindow",
    "audioMasterGetDirectory",
    "audioMasterUpdateDisplay",
    "audioMasterBeginEdit",
    "audioMasterEndEdit",
    "audioMasterOpenFileSelector",
    "audioMasterCloseFileSelector",
    "audioMasterEditFile",
    "audioMasterGetChunkFile",
    "audioMasterGetInputSpeakerArrangement",
};

// This host is Ombrel's `ombrel`, of the project's version, told in the
// number VST 2 uses for it.
constexpr const char* kHostVendor = ombrel::effect::kMakerName;
constexpr char kHostProduct[] = "ombrel";
constexpr std::intptr_t kHostVersion = ombrel::vst2::kVendorVersion;
constexpr std::intptr_t kLanguageEnglish = 1;

// Copies the terminating zero too. The callback carries no buffer size, so the text must fit what
// the module provides. With a null pointer nothing is written, though the caller still answers 1.
void copyText(void* ptr, const char* text)
{
    if (ptr)
        std::memcpy(ptr, text, std::strlen(text) + 1);
}

}  // namespace

// constinit has the object set up at compile time, so it is ready even for a callback made while
// other static objects are being constructed.
constinit HostCallback HostCallback::host_;

HostCallback& HostCallback::instance()
{
    return host_;
}

std::string HostCallback::opcodeName(std::int32_t opcode)
{
    // Numbers outside the table are shown as they are: 50 gives "(50)" and -1 gives "(-1)".
    if (opcode >= 0 && static_cast<std::size_t>(opcode) < kOpcodeNames.size())
        return kOpcodeNames[static_cast<std::size_t>(opcode)];
    return std::string("(").append(std::to_string(opcode)).append(")");
}

std::intptr_t HostCallback::callback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                     std::intptr_t value, void* ptr, float opt)
{
    HostCallback& host = instance();
    // The answer comes before the recording because the record includes it.
    const std::intptr_t result = host.answer(opcode, ptr);
    // fetch_add gives each call a slot of its own without a lock, even when threads overlap. From
    // kRecorded on, only the count grows.
    const std::size_t n = host.count_.fetch_add(1);
    // ptr is kept as an address only; what it points to belongs to the module and may be gone when
    // the record is read.
    if (n < kRecorded)
        host.requests_[n] = {effect, opcode, index, value, ptr, opt, result};
    // Building strings and printing allocate, which is why this part is optional.
    if (host.verbose_) {
        std::string detail;
        if (opcode == audioMasterCanDo && ptr) {
            const auto* text = static_cast<const char*>(ptr);
            // At most 64 characters are read, so a text without a terminator does not run on.
            detail.append(" \"").append(text, strnlen(text, 64)).append("\"");
        }
        std::fprintf(stderr, "host request: %s index %d value %lld opt %g%s -> %lld\n",
                     opcodeName(opcode).c_str(), index, static_cast<long long>(value),
                     static_cast<double>(opt), detail.c_str(), static_cast<long long>(result));
    }
    return result;
}

// Everything not answered here is a service this host does not offer, and
// its answer is 0: no time information, no events, no windows, no files.
std::intptr_t HostCallback::answer(std::int32_t opcode, void* ptr) const
{
    switch (opcode) {
    case audioMasterVersion: return version_;
    case audioMasterCurrentId: return currentId_;
    // The answer is an integer, so a fraction is cut off: 44100.5 is told as 44100.
    case audioMasterGetSampleRate: return static_cast<std::intptr_t>(sampleRate_.load());
    case audioMasterGetBlockSize: return blockSize_;
    case audioMasterGetVendorString: copyText(ptr, kHostVendor); return 1;
    case audioMasterGetProductString: copyText(ptr, kHostProduct); return 1;
    case audioMasterGetVendorVersion: return kHostVersion;
    case audioMasterGetLanguage: return kLanguageEnglish;
    default: return 0;
    }
}

void HostCallback::reset(std::intptr_t version)
{
    // Old entries stay in the array, hidden by the count. Sample rate, block size, current id and
    // verbosity outlast a reset.
    count_ = 0;
    version_ = version;
}

void HostCallback::setProcessing(float sampleRate, std::int32_t blockSize)
{
    // To be called before the effect is created, as a module may ask for both from its entry.
    sampleRate_ = sampleRate;
    blockSize_ = blockSize;
}

void HostCallback::setCurrentId(std::int32_t uniqueID)
{
    currentId_ = uniqueID;
}

void HostCallback::setVerbose(bool verbose)
{
    verbose_ = verbose;
}

std::span<const HostCallback::Request> HostCallback::requests() const
{
    // The count may exceed the array: after 12000 calls the span holds 10000. It views the live
    // storage, so calls after a reset overwrite what it shows.
    return {requests_.data(), std::min<std::size_t>(count_, kRecorded)};
}

}  // namespace ombrel::hosts::vst2
