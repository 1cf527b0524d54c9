/*
 * Gives a module the host's side of IHostApplication: a name, and a refusal to create objects.
 */
#include "hosts/vst3/HostApplication.h"

#include "effect/CopyText.h"

namespace ombrel::hosts::vst3 {

using namespace ombrel::vst3;

tresult HostApplication::queryInterface(const char* iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || IHostApplication::iid.matches(iid)) {
        *object = static_cast<IHostApplication*>(this);
        // The caller receives a reference of its own and is expected to release it.
        addRef();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult HostApplication::getName(char16* name)
{
    if (!name)
        return kInvalidArgument;
    // The caller's buffer must have room for 128 char16 units.
    ombrel::effect::copyText("Ombrel test host", name, 128);
    return kResultOk;
}

tresult HostApplication::createInstance(char*, char*, void** object)
{
    // Cleared so that a caller who ignores the result does not use a stale pointer.
    if (object)
        *object = nullptr;
    return kNotImplemented;
}

}  // namespace ombrel::hosts::vst3
