/*
 * Describes the one plug-in class to the host and makes its instances. The three class info calls
 * clear the caller's record, then fill it from the same identity constants, so a change to one of
 * these shows in each record that carries it. They accept index 0 alone, which has to stay in step
 * with countClasses. createInstance goes by the class ID instead and needs no earlier call.
 */
#include "formats/vst3/PluginFactory.h"

#include <iterator>
#include <new>

#include "effect/CopyText.h"
#include "effect/Identity.h"
#include "effect/Version.h"
#include "formats/vst3/AllpassComponent.h"
#include "formats/vst3/PluginIdentity.h"

namespace ombrel::vst3 {

namespace {

constexpr char kVersionText[] = OMBREL_VERSION_STRING;  // the project's version, "1.0.0"

}  // namespace

tresult PluginFactory::queryInterface(const char* iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    // One pointer answers all four IDs, and a successful query adds a reference that the caller
    // has to release.
    if (FUnknown::iid.matches(iid) || IPluginFactory::iid.matches(iid) || IPluginFactory2::iid.matches(iid) ||
        IPluginFactory3::iid.matches(iid)) {
        *object = static_cast<IPluginFactory3*>(this);
        addRef();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t PluginFactory::addRef()
{
    return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Reaching zero destroys nothing, as the factory is a static object. Relaxed order is therefore
// enough: no destruction has to wait for other threads' writes. fetch_sub gives the old count, so
// going from 1 returns 0.
std::uint32_t PluginFactory::release()
{
    return references_.fetch_sub(1, std::memory_order_relaxed) - 1;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = {};
    effect::copyText(effect::kMakerName, info->vendor, std::size(info->vendor));
    effect::copyText(effect::kMakerHomepage, info->url, std::size(info->url));
    // Tells the host that class information with 16-bit strings is available, which
    // getClassInfoUnicode supplies.
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

std::int32_t PluginFactory::countClasses()
{
    return 1;
}

tresult PluginFactory::getClassInfo(std::int32_t index, PClassInfo* info)
{
    if (!info || index != 0)
        return kInvalidArgument;
    *info = {};
    info->cid = kAllpassClassId;
    info->cardinality = kManyInstances;
    effect::copyText(kAudioModuleCategory, info->category, std::size(info->category));
    effect::copyText(effect::kEffectName, info->name, std::size(info->name));
    return kResultOk;
}

tresult PluginFactory::getClassInfo2(std::int32_t index, PClassInfo2* info)
{
    if (!info || index != 0)
        return kInvalidArgument;
    *info = {};
    info->cid = kAllpassClassId;
    info->cardinality = kManyInstances;
    effect::copyText(kAudioModuleCategory, info->category, std::size(info->category));
    effect::copyText(effect::kEffectName, info->name, std::size(info->name));
    info->classFlags = 0;  // not distributable: component and controller are one object
    effect::copyText(kSubCategories, info->subCategories, std::size(info->subCategories));
    effect::copyText(effect::kMakerName, info->vendor, std::size(info->vendor));
    effect::copyText(kVersionText, info->version, std::size(info->version));
    effect::copyText(kSdkVersionText, info->sdkVersion, std::size(info->sdkVersion));
    return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(std::int32_t index, PClassInfoW* info)
{
    if (!info || index != 0)
        return kInvalidArgument;
    *info = {};
    info->cid = kAllpassClassId;
    info->cardinality = kManyInstances;
    effect::copyText(kAudioModuleCategory, info->category, std::size(info->category));
    // std::size counts elements, not bytes, so the limit is right for 16-bit fields too.
    effect::copyText(effect::kEffectName, info->name, std::size(info->name));
    info->classFlags = 0;
    effect::copyText(kSubCategories, info->subCategories, std::size(info->subCategories));
    effect::copyText(effect::kMakerName, info->vendor, std::size(info->vendor));
    effect::copyText(kVersionText, info->version, std::size(info->version));
    effect::copyText(kSdkVersionText, info->sdkVersion, std::size(info->sdkVersion));
    return kResultOk;
}

// The plug-in needs nothing of the host.
tresult PluginFactory::setHostContext(FUnknown*)
{
    return kResultOk;
}

tresult PluginFactory::createInstance(const char* cid, const char* iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    *object = nullptr;
    if (!kAllpassClassId.matches(cid))
        return kNoInterface;
    // With nothrow a failed allocation comes back as null and becomes a result code, rather than
    // an exception crossing into the host.
    auto* component = new (std::nothrow) AllpassComponent;
    if (!component)
        return kOutOfMemory;
    const tresult result = component->queryInterface(iid, object);
    // Gives up the reference the component was born with. After a successful query the count has
    // gone from 1 to 2 and falls back to 1, the caller's; after a refused one it falls to 0, so no
    // instance is left behind.
    component->release();
    return result;
}

}  // namespace ombrel::vst3
