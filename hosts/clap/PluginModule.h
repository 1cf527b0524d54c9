#pragma once

#include <optional>
#include <string>

#include "hosts/loader/ModuleFile.h"
#include "interfaces/clap/Interface.h"

namespace ombrel::hosts::clap {

// A CLAP module as a host holds it: loaded, its clap_entry initialised and
// its plug-in factory found; deinitialised and unloaded at the end.
class PluginModule {
public:
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Whether the module loaded, initialised and gave its factory; if not, why.
    bool ready() const { return factory_ != nullptr; }
    const std::string& error() const { return error_; }

    const ombrel::clap::PluginEntry& entry() const { return *entry_; }
    const ombrel::clap::PluginFactory& factory() const { return *factory_; }

private:
    std::optional<loader::ModuleFile> file_;
    const ombrel::clap::PluginEntry* entry_ = nullptr;
    bool initialised_ = false;
    const ombrel::clap::PluginFactory* factory_ = nullptr;
    std::string error_;
};

}  // namespace ombrel::hosts::clap
