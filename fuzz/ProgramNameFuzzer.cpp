// Program names of any bytes and any length. The host's buffer holds exactly
// the bytes the effect may read: up to and including the first zero byte,
// but never more than the 24 characters of the longest name; any further read
// is an AddressSanitizer report. The name must come back as stored, cut to 24
// characters, into a buffer of exactly 25 bytes with nothing written after
// its zero byte, and a second, shorter name must replace the first completely.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/HostBuffer.h"
#include "fuzz/LoadedModule.h"
#include "interfaces/vst2/EffectRecord.h"
#include "interfaces/vst2/Opcodes.h"

using namespace ombrel::vst2;

using namespace ombrel::fuzz;

namespace {

constexpr std::size_t kStoredCharacters = kVstMaxProgNameLen;

void setAndCheck(AEffect* effect, const std::uint8_t* data, std::size_t size)
{
    // The host's text: the bytes, then a zero byte if the input ends first.
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t textLength = zero ? static_cast<std::size_t>(zero - data) : size;
    const std::size_t readable = std::min(textLength + 1, kStoredCharacters);
    HostBuffer name(readable);
    std::memcpy(name.data(), data, std::min(readable, size));
    if (readable > size)
        name.data()[size] = 0;
    name.keep();

    require(effect->dispatcher(effect, effSetProgramName, 0, 0, name.data(), 0.0f) == 0,
            "effSetProgramName answers 0");
    require(name.untouched(), "the host's name is only read");

    HostBuffer back(kStoredCharacters + 1);
    require(effect->dispatcher(effect, effGetProgramName, 0, 0, back.data(), 0.0f) == 0,
            "effGetProgramName answers 0");
    const std::size_t kept = std::min(textLength, kStoredCharacters);
    require(back.textLength() == kept, "the name comes back cut to 24 characters");
    require(std::memcmp(back.data(), data, kept) == 0, "the name comes back byte for byte");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LoadedModule::load(OMBREL_MODULE_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AEffect* effect = LoadedModule::create();
    setAndCheck(effect, data, size);
    setAndCheck(effect, data, size / 3);
    LoadedModule::close(effect);
    return 0;
}
