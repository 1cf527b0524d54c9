// The module's one export. A host calls `main` once for every instance it
// wants and reaches that instance only through the record it gets back.

#include <new>

#include "formats/ModuleExport.h"
#include "formats/vst2/AllpassEffect.h"
#include "interfaces/vst2/Opcodes.h"

using ombrel::vst2::AEffect;
using ombrel::vst2::AllpassEffect;
using ombrel::vst2::audioMasterCallback;
using ombrel::vst2::audioMasterVersion;

// A C++ function may not be called `main` unless it returns int, so the
// entry has a name of its own and takes `main` as its symbol.
// On Windows the DLL's export table (WINDOWS_EXPORTS in CMakeLists.txt)
// names it `main`; elsewhere the symbol is named here.
#if defined(_WIN32)
OMBREL_EXPORT AEffect* ombrelPluginMain(audioMasterCallback audioMaster);
#else
OMBREL_EXPORT AEffect* ombrelPluginMain(audioMasterCallback audioMaster) __asm__("main");
#endif

OMBREL_EXPORT AEffect* ombrelPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster)
        return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* effect = new (std::nothrow) AllpassEffect(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}
