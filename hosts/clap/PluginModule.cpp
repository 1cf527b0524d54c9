/*
 * Loads a CLAP binary and goes through its entry step by step, stopping at the first failure with
 * the reason in error_ and factory_ still null.
 */
#include "hosts/clap/PluginModule.h"

#include <stdexcept>

namespace ombrel::hosts::clap {

PluginModule::PluginModule(const std::string& path)
{
    try {
        file_.emplace(path);
    } catch (const std::runtime_error& error) {
        error_ = error.what();
        return;
    }
    entry_ = static_cast<const ombrel::clap::PluginEntry*>(file_->symbol("clap_entry"));
    if (!entry_) {
        error_ = "no clap_entry in " + path;
        return;
    }
    if (!ombrel::clap::isCompatible(entry_->version) || !entry_->init || !entry_->deinit || !entry_->getFactory) {
        error_ = "clap_entry of an incompatible version";
        return;
    }
    initialised_ = entry_->init(path.c_str());
    if (!initialised_) {
        error_ = "clap_entry.init failed";
        return;
    }
    factory_ = static_cast<const ombrel::clap::PluginFactory*>(entry_->getFactory(ombrel::clap::kPluginFactoryId));
    if (!factory_)
        error_ = "no plug-in factory";
}

PluginModule::~PluginModule()
{
    // Pairs deinit with an init that succeeded. It runs before file_ is destroyed, as members go
    // after the destructor's body, so the module's code is still loaded.
    if (initialised_)
        entry_->deinit();
}

}  // namespace ombrel::hosts::clap
