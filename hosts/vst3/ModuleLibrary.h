#pragma once

#include <optional>
#include <string>

#include "loader/ModuleFile.h"
#include "vst3/FactoryInterfaces.h"

namespace ombrel::hosts::vst3 {

// A VST 3 module loaded as hosts load one: the library, then its entry
// (ModuleEntry on Linux, InitDll on Windows), then its factory through
// GetPluginFactory. Unloads in the reverse order.
class ModuleLibrary {
public:
    // The binary inside a bundle, Name.vst3/Contents/<machine>-<system>/Name.so
    // (Name.vst3 on Windows).
    explicit ModuleLibrary(const std::string& binaryPath);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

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
