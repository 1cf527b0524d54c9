/*
 * Answers the requests a module sends to its host and keeps a record of them. The static callback
 * finds the one host object, has answer() choose the reply from the opcode, stores the request
 * with that reply, and prints it if verbose. The replies come from constants and from atomics that
 * the setters fill, so values a module may ask for while it is being created must be set before
 * its entry is called. reset() starts a new record, which requests() and callCount() then read.
 */
#include "hosts/vst2/HostCallback.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "effect/CopyText.h"
#include "effect/Identity.h"
#include "interfaces/vst2/EffectRecord.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

namespace ombrel::hosts::vst2 {

namespace {

// The position in this table is the opcode, so entry 37 is audioMasterCanDo. The "(5)" entry holds
// a place: without it every later name would move down by one. It has the same form that
// opcodeName() gives to numbers outside the table.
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

// This host is the maker's `ombrel`, of the project's version: 1.2.3 is
// 10203. The module's own identity is the module's to tell, not the host's.
constexpr const char* kHostVendor = ombrel::effect::kMakerName;
constexpr char kHostProduct[] = "ombrel";
// Two decimal digits each for minor and micro keep versions in order as long as both stay below
// 100.
constexpr std::intptr_t kHostVersion =
    ombrel::effect::kVersionMajor * 10000 + ombrel::effect::kVersionMinor * 100 + ombrel::effect::kVersionMicro;
constexpr std::intptr_t kLanguageEnglish = 1;

// A module's buffer for the vendor or product text holds 64 characters and
// the zero byte.
std::intptr_t copyText(void* ptr, const char* text, std::size_t size)
{
    // A null buffer is tolerated and nothing is written, yet the answer is still 1. The size
    // passed in counts the zero byte, hence the + 1 at the calls in answer().
    if (ptr)
        ombrel::effect::copyText(text, static_cast<char*>(ptr), size);
    return 1;
}

}  // namespace

// constinit makes the compiler reject any initialization at run time, so the host is ready even if
// a callback comes while other static objects are still being constructed.
constinit HostCallback HostCallback::host_;

HostCallback& HostCallback::instance()
{
    return host_;
}

std::string HostCallback::opcodeName(std::int32_t opcode)
{
    // The sign is tested first because a negative opcode cast to size_t would become a huge index.
    // Opcode 49 is the last with a name; 50 gives "(50)" and -1 gives "(-1)".
    if (opcode >= 0 && static_cast<std::size_t>(opcode) < kOpcodeNames.size())
        return kOpcodeNames[static_cast<std::size_t>(opcode)];
    return std::string("(").append(std::to_string(opcode)).append(")");
}

std::intptr_t HostCallback::callback(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                     std::intptr_t value, void* ptr, float opt)
{
    HostCallback& host = instance();
    // The answer is worked out before the request is stored, so that the record can hold both.
    const std::intptr_t result = host.answer(opcode, ptr);
    // fetch_add returns the count before this call, which gives concurrent calls different slots.
    // Call number 10000 gets n = 9999 and fills the last slot; the next gets n = 10000 and is only
    // counted.
    const std::size_t n = host.count_.fetch_add(1);
    if (n < kRecorded)
        host.requests_[n] = {effect, opcode, index, value, ptr, opt, result};
    if (host.verbose_) {
        std::string detail;
        if (opcode == audioMasterCanDo && ptr) {
            const auto* text = static_cast<const char*>(ptr);
            // The query text comes from the module, so at most 64 characters are read even if no
            // zero byte turns up.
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
    // The reply is an integer, so a fraction is cut off: 22050.5 would be answered as 22050.
    case audioMasterGetSampleRate: return static_cast<std::intptr_t>(sampleRate_.load());
    case audioMasterGetBlockSize: return blockSize_;
    case audioMasterGetVendorString: return copyText(ptr, kHostVendor, kVstMaxVendorStrLen + 1);
    case audioMasterGetProductString: return copyText(ptr, kHostProduct, kVstMaxProductStrLen + 1);
    case audioMasterGetVendorVersion: return kHostVersion;
    case audioMasterGetLanguage: return kLanguageEnglish;
    default: return 0;
    }
}

// Sample rate, block size, current id and verbosity survive a reset; they belong to the host's
// settings, not to the record.
void HostCallback::reset(std::intptr_t version)
{
    // Setting the count to zero is enough to empty the record. Old entries stay in the array, but
    // requests() does not reach them until new calls have overwritten them.
    count_ = 0;
    version_ = version;
}

void HostCallback::setProcessing(float sampleRate, std::int32_t blockSize)
{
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
    // The count goes on past the array, so it is capped: after 12000 calls the span has 10000
    // entries. It is a view, not a copy, and calls made after a reset overwrite what an earlier
    // span shows.
    return {requests_.data(), std::min<std::size_t>(count_, kRecorded)};
}

}  // namespace ombrel::hosts::vst2
