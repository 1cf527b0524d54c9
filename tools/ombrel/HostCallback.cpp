/*
 * Answers a module's requests to its host from a few stored settings and keeps a record of what
 * was asked. The static callback finds the single host object, takes its lock, works out the
 * answer, records the request with it, optionally prints it and returns. The setters and the
 * reader of the record take the same lock, so they may run on another thread than the callback.
 * Settings should be in place before the module asks for them, since an answer reflects the values
 * at that moment.
 */
#include "tools/ombrel/HostCallback.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "vst2/Opcodes.h"

using namespace ombrel::vst2;

namespace ombrel::tool {

namespace {

// The position in the table is the opcode, so no entry can be dropped or moved; \"(5)\" fills the
// place of an opcode without a name.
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

constexpr char kVendor[] = "Ombrel Audio";
constexpr char kProduct[] = "ombrel";
constexpr std::intptr_t kVendorVersion = 1000;
constexpr std::intptr_t kLanguageEnglish = 1;

// Copies the terminating zero too. No buffer size is known here, so the text has to fit what the
// caller set aside; the longer of the two texts takes 13 bytes. A null pointer is skipped.
void copyText(void* ptr, const char* text)
{
    if (ptr)
        std::memcpy(ptr, text, std::strlen(text) + 1);
}

}  // namespace

HostCallback& HostCallback::instance()
{
    // Built on first use, and the language guarantees that this happens once even if threads race
    // to it.
    static HostCallback host;
    return host;
}

// Opcodes outside the table, negative ones included, become their number in brackets: 50 gives
// \"(50)\" and -1 gives \"(-1)\".
std::string HostCallback::opcodeName(std::int32_t opcode)
{
    if (opcode >= 0 && static_cast<std::size_t>(opcode) < kOpcodeNames.size())
        return kOpcodeNames[static_cast<std::size_t>(opcode)];
    return std::string("(").append(std::to_string(opcode)).append(")");
}

std::intptr_t HostCallback::callback(AEffect*, std::int32_t opcode, std::int32_t index,
                                     std::intptr_t value, void* ptr, float opt)
{
    HostCallback& host = instance();
    // Held to the end, so the record keeps the order of the answers and printed requests do not
    // mix. The mutex is not recursive: nothing called from here may use the setters or requests().
    const std::lock_guard lock(host.mutex_);
    const std::intptr_t result = host.answer(opcode, value, ptr);
    // Once the record is full, later requests are still answered and printed, just not stored.
    if (host.requests_.size() < kMaxRecorded)
        host.requests_.push_back({opcode, index, value, opt, result});
    if (host.verbose_) {
        std::string detail;
        if (opcode == audioMasterCanDo && ptr) {
            const auto* text = static_cast<const char*>(ptr);
            // The length is capped at 64 characters, so a text without a terminator does not make
            // the print run on.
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
std::intptr_t HostCallback::answer(std::int32_t opcode, std::intptr_t, void* ptr) const
{
    switch (opcode) {
    case audioMasterVersion: return kVersion;
    case audioMasterCurrentId: return currentId_;
    // The answer is an integer, so a fractional rate loses its fraction.
    case audioMasterGetSampleRate: return static_cast<std::intptr_t>(sampleRate_);
    case audioMasterGetBlockSize: return blockSize_;
    // The answer is 1 even when ptr is null and nothing was copied.
    case audioMasterGetVendorString: copyText(ptr, kVendor); return 1;
    case audioMasterGetProductString: copyText(ptr, kProduct); return 1;
    case audioMasterGetVendorVersion: return kVendorVersion;
    case audioMasterGetLanguage: return kLanguageEnglish;
    default: return 0;
    }
}

void HostCallback::setProcessing(float sampleRate, std::int32_t blockSize)
{
    const std::lock_guard lock(mutex_);
    sampleRate_ = sampleRate;
    blockSize_ = blockSize;
}

void HostCallback::setVerbose(bool verbose)
{
    const std::lock_guard lock(mutex_);
    verbose_ = verbose;
}

void HostCallback::setCurrentId(std::int32_t uniqueID)
{
    const std::lock_guard lock(mutex_);
    currentId_ = uniqueID;
}

std::vector<HostCallback::Request> HostCallback::requests() const
{
    const std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, which later callbacks cannot change.
    return requests_;
}

}  // namespace ombrel::tool
