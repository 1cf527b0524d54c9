#pragma once

#include <cstdint>

#include "interfaces/vst3/ControllerInterfaces.h"

namespace ombrel::hosts::vst3 {

// The context a host hands to initialize: its name, and no objects to make.
// It lives on the host's side; its count of references only counts.
class HostApplication final : public ombrel::vst3::IHostApplication {
public:
    ombrel::vst3::tresult queryInterface(const char* iid, void** object) override;
    std::uint32_t addRef() override { return ++references_; }
    std::uint32_t release() override { return --references_; }

    ombrel::vst3::tresult getName(ombrel::vst3::char16* name) override;
    ombrel::vst3::tresult createInstance(char* cid, char* iid, void** object) override;

private:
    std::uint32_t references_ = 1;
};

}  // namespace ombrel::hosts::vst3
