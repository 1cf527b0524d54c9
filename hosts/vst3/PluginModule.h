#pragma once

#include <optional>
#include <string>

#include "hosts/loader/ModuleFile.h"
#include "interfaces/vst3/FactoryInterfaces.h"

namespace ombrel::hosts::vst3 {

// A VST 3 module loaded as hosts load one: the library, then its entry
// (ModuleEntry on Linux, InitDll on Windows), then its factory through
// GetPluginFactory. Unloads in the reverse order.
class PluginModule {
public:
    // The binary inside a bundle, Name.vst3/Contents/<machine>-<system>/Name.so
    // (Name.vst3 on Windows).
    explicit PluginModule(const std::string& binaryPath);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // The factory, or null; error() then says why.
    ombrel::vst3::IPluginFactory* factory() const { return factory_; }
    const std::string& error() const { return error_; }

private:
    std::optional<loader::ModuleFile> file_;
    bool entered_ = false;
    ombrel::vst3::IPluginFactory* factory_ = nullptr;
    std::string error_;
};

}  // namespace ombrel::hosts::vst3
