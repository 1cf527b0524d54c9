/*
 * Declares the binary contract by which a host learns what classes a module offers and creates
 * objects of them. A caller counts the classes, reads a record for each index and passes that
 * record's class ID to createInstance. Each later factory interface derives from the one before
 * and appends its methods, so an object of the newest also serves callers that know only the
 * oldest. The records are plain fixed-size memory read on both sides of the module boundary, so
 * their sizes and field offsets are checked at compile time.
 */
#pragma once

// The plug-in factory a module hands out through GetPluginFactory, and the
// records it describes its classes with.

#include <cstddef>

#include "interfaces/vst3/InterfaceBasics.h"

namespace ombrel::vst3 {

struct PFactoryInfo {
    enum Flags : std::int32_t {
        kNoFlags = 0,
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 16,  // the texts of PClassInfoW are UTF-16
    };
    char vendor[64];
    char url[256];
    char email[128];
    std::int32_t flags;
};

inline constexpr std::int32_t kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    Uid cid;
    std::int32_t cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2 {
    Uid cid;
    std::int32_t cardinality;
    char category[32];
    char name[64];
    std::uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct PClassInfoW {
    Uid cid;
    std::int32_t cardinality;
    char category[32];
    char16 name[64];
    std::uint32_t classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

// No record has padding: the character arrays leave every 32-bit field on a multiple of four.
// PClassInfo, for example, is 16 + 4 + 32 + 64 = 116 bytes.
static_assert(sizeof(PFactoryInfo) == 452 && sizeof(PClassInfo) == 116 && sizeof(PClassInfo2) == 440 &&
              sizeof(PClassInfoW) == 696);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, flags) == 448);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, name) == 52);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual std::int32_t countClasses() = 0;
    virtual tresult getClassInfo(std::int32_t index, PClassInfo* info) = 0;
    // Both IDs are 16 raw bytes that may include zeros, without a terminator, so compare them with
    // Uid::matches and not as C strings.
    virtual tresult createInstance(const char* cid, const char* iid, void** object) = 0;

    static constexpr Uid iid = uidOf(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

protected:
    // Protected, so nobody can delete through an interface pointer; non-virtual, because a virtual
    // destructor would add entries to the method table.
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(std::int32_t index, PClassInfo2* info) = 0;

    static constexpr Uid iid = uidOf(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(std::int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;

    static constexpr Uid iid = uidOf(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

protected:
    ~IPluginFactory3() = default;
};

// What a module exports: GetPluginFactory everywhere; on Linux also
// ModuleEntry (called once after loading, before anything else) and
// ModuleExit (before unloading); on Windows InitDll and ExitDll.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* libraryHandle);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();
using ExitDllProc = bool (*)();

}  // namespace ombrel::vst3
