#pragma once

#include "vst2/EffectRecord.h"

namespace ombrel::fuzz {

// The built plug-in module, loaded once per fuzzer process with dlopen, and
// a host callback that answers the version query and treats any later call
// from an instance as a fault: the module has no reason to call its host.
class LoadedModule {
public:
    // Loads the module at `path` or stops the process with a message.
    static void load(const char* path);

    // A fresh instance through `main`, checked to be a record with the magic.
    static vst2::AEffect* create();

private:
    static std::intptr_t host(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                              std::intptr_t value, void* ptr, float opt);
};

// Reports a broken rule and stops the process, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

inline void require(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

}  // namespace ombrel::fuzz
