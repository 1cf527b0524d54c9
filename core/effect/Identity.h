#pragma once

#include <cstdint>

#include "effect/Version.h"

// Everything by which Ombrel Demo identifies itself, and its one parameter,
// declared once. Each plug-in format reads these facts from here and adds
// only what its own interface needs.
namespace ombrel::effect {

inline constexpr char kEffectName[] = "Ombrel Demo";
inline constexpr char kProductString[] = "Ombrel Demo";
inline constexpr char kMakerName[] = "Ombrel Audio";
inline constexpr char kMakerHomepage[] = "https://www.ombrel.example/";
inline constexpr char kVendorString[] = "Ombrel Audio, www.ombrel.example";

// The one version of the project (CMake's project version), and the number
// hosts read for it: 1000 for 1.0.0.
inline constexpr std::int32_t kVersionMajor = OMBREL_VERSION_MAJOR;
inline constexpr std::int32_t kVersionMinor = OMBREL_VERSION_MINOR;
inline constexpr std::int32_t kVersionMicro = OMBREL_VERSION_MICRO;
inline constexpr std::int32_t kVendorVersion =
    kVersionMajor * 1000 + kVersionMinor * 100 + kVersionMicro * 10;
static_assert(kVersionMinor < 10 && kVersionMicro < 10,
              "one decimal digit each, or two versions would give hosts one number");
static_assert(kVendorVersion == 1000, "hosts have seen vendor version 1000 for 1.0.0");

// The four characters 'O' 'm' 'b' 'l', the first in the most significant byte.
inline constexpr std::int32_t kUniqueID = 0x4F6D626C;

inline constexpr std::int32_t kNumPrograms = 1;
inline constexpr std::int32_t kNumInputs = 2;
inline constexpr std::int32_t kNumOutputs = 2;
inline constexpr char kDefaultProgramName[] = "Default";

// The one parameter: a linear factor on both channels, shown in decibels.
inline constexpr std::int32_t kNumParams = 1;
inline constexpr char kParameterName[] = "Gain";
inline constexpr char kParameterLabel[] = "dB";
inline constexpr float kParameterDefault = 1.0f;
inline constexpr float kParameterMinimum = 0.0f;
inline constexpr float kParameterMaximum = 1.0f;

}  // namespace ombrel::effect
