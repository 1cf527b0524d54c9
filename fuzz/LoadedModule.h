#pragma once

#include "interfaces/vst2/EffectRecord.h"

namespace ombrel::fuzz {

// The built plug-in module, loaded once per fuzzer process, and fresh
// instances of it, made and closed as a host does. The module has no reason
// to call its host but for the version query in `main`; any other call
// between `create` and `close` is a fault.
class LoadedModule {
public:
    // Loads the module at `path` or stops the process with a message.
    static void load(const char* path);

    // A fresh instance through `main`, checked to be a record with the magic.
    static vst2::AEffect* create();

    // Closes an instance made by `create`, checked to answer 1 and to have
    // called its host only from `main`.
    static void close(vst2::AEffect* effect);
};

// Reports a broken rule and stops the process, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

inline void require(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

}  // namespace ombrel::fuzz
