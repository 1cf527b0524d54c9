#pragma once

#include <atomic>

#include "interfaces/vst3/FactoryInterfaces.h"

namespace ombrel::vst3 {

// The module's factory: one class, Ombrel Demo, an AllpassComponent. It lives
// as long as the module; its count of references only counts. Any thread.
class PluginFactory final : public IPluginFactory3 {
public:
    tresult queryInterface(const char* iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    tresult getFactoryInfo(PFactoryInfo* info) override;
    std::int32_t countClasses() override;
    tresult getClassInfo(std::int32_t index, PClassInfo* info) override;
    tresult createInstance(const char* cid, const char* iid, void** object) override;
    tresult getClassInfo2(std::int32_t index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(std::int32_t index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

private:
    std::atomic<std::uint32_t> references_{0};
};

}  // namespace ombrel::vst3
