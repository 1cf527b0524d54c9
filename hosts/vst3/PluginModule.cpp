/*
 * Loads a module and records in file_, entered_ and factory_ how far it got, which tells the
 * destructor what to undo. The factory is released before the module's exit function runs, and
 * file_, being a member, goes only after the destructor's body, so the library is still there for
 * both calls.
 */
#include "hosts/vst3/PluginModule.h"

#include <stdexcept>

namespace ombrel::hosts::vst3 {

using namespace ombrel::vst3;

PluginModule::PluginModule(const std::string& binaryPath)
{
    try {
        file_.emplace(binaryPath);
    } catch (const std::runtime_error& error) {
        error_ = error.what();
        return;
    }
#if defined(_WIN32)
    const auto entry = reinterpret_cast<InitDllProc>(file_->symbol("InitDll"));
    // InitDll is optional: without it entered_ stays false, loading goes on and ExitDll is not
    // called either.
    entered_ = entry && entry();
    if (entry && !entered_) {
        error_ = "InitDll failed";
        return;
    }
#else
    const auto entry = reinterpret_cast<ModuleEntryProc>(file_->symbol("ModuleEntry"));
    // ModuleEntry, by contrast, must exist, and it needs the library's handle.
    if (!entry || !entry(file_->handle())) {
        error_ = entry ? "ModuleEntry failed" : "no ModuleEntry";
        return;
    }
    entered_ = true;
#endif
    const auto getFactory = reinterpret_cast<GetFactoryProc>(file_->symbol("GetPluginFactory"));
    factory_ = getFactory ? getFactory() : nullptr;
    if (!factory_)
        error_ = getFactory ? "GetPluginFactory gave no factory" : "no GetPluginFactory";
}

PluginModule::~PluginModule()
{
    if (factory_)
        factory_->release();
    if (entered_) {
#if defined(_WIN32)
        if (const auto exit = reinterpret_cast<ExitDllProc>(file_->symbol("ExitDll")))
            exit();
#else
        if (const auto exit = reinterpret_cast<ModuleExitProc>(file_->symbol("ModuleExit")))
            exit();
#endif
    }
}

}  // namespace ombrel::hosts::vst3
