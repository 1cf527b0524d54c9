/*
 * Fixes the memory layout through which a VST 2 host and plug-in call each other. The plug-in
 * fills one AEffect; the host checks its magic, reads its counts and flags and calls through its
 * function pointers, while the plug-in calls back through an audioMasterCallback. The offset
 * checks pin each field on the 64-bit targets they name, so a moved or resized field stops the
 * build there instead of failing in a host.
 */
#pragma once

// The plug-in record of the VST 2 interface (level 2.3) with the types,
// flags, categories and text limits that hosts and plug-ins agree on. The
// layout is the binary interface that 64-bit hosts use today.

#include <cstddef>
#include <cstdint>

namespace ombrel::vst2 {

struct AEffect;

using audioMasterCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode,
                                              std::int32_t index, std::intptr_t value,
                                              void* ptr, float opt);
using AEffectDispatcherProc = std::intptr_t (*)(AEffect* effect, std::int32_t opcode,
                                                std::int32_t index, std::intptr_t value,
                                                void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    std::int32_t sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, std::int32_t index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, std::int32_t index);

constexpr std::int32_t fourCharCode(char a, char b, char c, char d)
{
    // The first character lands in the highest byte: 'V', 's', 't', 'P' give 0x56737450. Meant for
    // ASCII: where char is signed, one from 0x80 up would sign-extend and set the bits above its
    // own byte.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(a) << 24) |
                                     (static_cast<std::uint32_t>(b) << 16) |
                                     (static_cast<std::uint32_t>(c) << 8) |
                                     static_cast<std::uint32_t>(d));
}

constexpr std::int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');

struct AEffect {
    // Four bytes of padding follow, as the pointer after it must start at a multiple of 8.
    std::int32_t magic;
    AEffectDispatcherProc dispatcher;
    // The older audio call, which adds to what the outputs hold; processReplacing overwrites them.
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    // Ends at 60, so the pointer-sized field after it starts at 64.
    std::int32_t flags;
    std::intptr_t resvd1;
    std::intptr_t resvd2;
    // The plug-in's latency in samples, which the host can compensate.
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    // For the plug-in's own use, usually its object, so that the static callbacks can find it;
    // user is the host's counterpart.
    void* object;
    void* user;
    std::int32_t uniqueID;
    std::int32_t version;
    AEffectProcessProc processReplacing;
    // Reserved space that completes the record: 128 + 60 is 188, rounded up to 192 by the
    // pointers' alignment.
    char future[60];
};

#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, future) == 128);
static_assert(sizeof(AEffect) == 192);
#endif

// Record flags.
enum : std::int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    // Tells the host that it may call processReplacing.
    effFlagsCanReplacing = 1 << 4,
    // The state is saved as an opaque block of bytes, not parameter by parameter.
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
};

// Plug-in categories, answered to effGetPlugCategory.
enum VstPlugCategory : std::int32_t {
    kPlugCategUnknown = 0,
    // The values count up from 0 to 11, and hosts compare the numbers, so a new entry in the
    // middle would shift the ones after it.
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
};

// Longest texts, in characters without the terminating zero byte.
enum : std::int32_t {
    // A buffer needs one byte more than this, 9 for a parameter's text.
    kVstMaxParamStrLen = 8,
    kVstMaxProgNameLen = 24,
    kVstMaxEffectNameLen = 32,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
};

}  // namespace ombrel::vst2
