/*
 * Holds the constants that the effect reports to its host and checks at compile time that the
 * texts fit the interface's limits.
 */
#pragma once

#include <cstdint>

#include "vst2/EffectRecord.h"

// Everything by which Ombrel Demo identifies itself to a host.
namespace ombrel::identity {

inline constexpr char kEffectName[] = "Ombrel Demo";
inline constexpr char kProductString[] = "Ombrel Demo";
inline constexpr char kVendorString[] = "Ombrel Audio, www.ombrel.example";
inline constexpr std::int32_t kVendorVersion = 1000;
inline constexpr std::int32_t kVstVersion = 2300;
// The first character lands in the top byte: 'O' is 0x4F, 'm' 0x6D, 'b' 0x62, 'l' 0x6C. Hosts find
// a saved plug-in by this number, so the last assertion below pins it.
inline constexpr std::int32_t kUniqueID = fourCharCode('O', 'm', 'b', 'l');
inline constexpr VstPlugCategory kCategory = kPlugCategEffect;

inline constexpr std::int32_t kNumPrograms = 1;
inline constexpr std::int32_t kNumParams = 1;
inline constexpr std::int32_t kNumInputs = 2;
inline constexpr std::int32_t kNumOutputs = 2;

inline constexpr char kDefaultProgramName[] = "Default";
inline constexpr char kParameterName[] = "Gain";
inline constexpr char kParameterLabel[] = "dB";

// sizeof counts the terminator, hence the minus one: "Ombrel Demo" measures 12 - 1 = 11. copyText
// still writes that extra byte.
static_assert(sizeof kEffectName - 1 <= kVstMaxEffectNameLen);
static_assert(sizeof kProductString - 1 <= kVstMaxProductStrLen);
static_assert(sizeof kVendorString - 1 <= kVstMaxVendorStrLen);
static_assert(sizeof kParameterName - 1 <= kVstMaxParamStrLen);
static_assert(sizeof kParameterLabel - 1 <= kVstMaxParamStrLen);
static_assert(kUniqueID == 0x4F6D626C);

}  // namespace ombrel::identity
