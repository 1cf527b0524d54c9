#pragma once

#include "interfaces/vst3/InterfaceBasics.h"

// What the VST 3 edition adds to the core's identity (effect/Identity.h).
namespace ombrel::vst3 {

// The class ID of Ombrel Demo, chosen once at random and never to change:
// hosts store it in their projects. Written as four words, so that it has
// the same value on every platform (docs/vst3.md).
inline constexpr Uid kAllpassClassId = uidOf(0xB0A19B35, 0x7A336083, 0xE2B031C3, 0x42C65DE6);

inline constexpr char kAudioModuleCategory[] = "Audio Module Class";
inline constexpr char kSubCategories[] = "Fx";
inline constexpr char kSdkVersionText[] = "VST 3";

// The one parameter's ID.
inline constexpr ParamID kGainId = 0;

}  // namespace ombrel::vst3
