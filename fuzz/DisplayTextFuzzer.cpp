// The display text of any 32-bit gain pattern, asked for through the record
// into a buffer of exactly the documented 9 bytes: terminated, at most 8
// characters of the allowed ones, nothing written past the zero byte, the
// decibels the gain stands for, and the same text whatever floating-point
// mode the host left on its thread.
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "fuzz/ByteReader.h"
#include "fuzz/DisplayText.h"
#include "fuzz/HostBuffer.h"
#include "fuzz/LoadedModule.h"
#include "interfaces/vst2/EffectRecord.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using namespace ombrel::fuzz;

namespace {

std::string displayText(AEffect* effect, std::int32_t index, float gain)
{
    HostBuffer buffer(kVstMaxParamStrLen + 1);
    require(effect->dispatcher(effect, effGetParamDisplay, index, 0, buffer.data(), 0.0f) == 0,
            "effGetParamDisplay answers 0");
    const std::size_t length = buffer.textLength();
    require(length <= kVstMaxParamStrLen, "the display text is terminated within 9 bytes");
    require(buffer.untouchedFrom(length + 1), "nothing is written after the zero byte");
    requireDisplayTextOf(gain, buffer.text());
    return std::string(buffer.text(), length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoadedModule::load(OMBREL_MODULE_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader input(data, size);
    const float gain = input.f32();
    const std::int32_t index = input.i32();
    AEffect* effect = LoadedModule::create();
    effect->setParameter(effect, index, gain);
    const std::string text = displayText(effect, index, gain);
#if defined(__x86_64__) || defined(__i386__)
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(0x1F80u | 0x8000u | 0x0040u | 0x6000u);  // FTZ, DAZ, toward zero
    const std::string underHostMode = displayText(effect, index, gain);
    _mm_setcsr(saved);
    require(underHostMode == text, "the host's floating-point mode changes no text");
#endif
    LoadedModule::close(effect);
    return 0;
}
