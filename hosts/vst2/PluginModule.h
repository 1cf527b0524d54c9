#pragma once

#include <string>

#include "hosts/loader/ModuleFile.h"
#include "interfaces/vst2/EffectRecord.h"

namespace ombrel::hosts::vst2 {

// One loaded VST 2 module file and its entry. Records made through it must
// be closed before the module goes.
class PluginModule {
public:
    using Entry = ombrel::vst2::AEffect* (*)(ombrel::vst2::audioMasterCallback);

    // Loads the module at `path` and finds its entry (VSTPluginMain, or
    // main), or throws std::runtime_error with a line that says why not.
    explicit PluginModule(const std::string& path);

    // The entry as the module exports it, for a host that checks what it answers.
    Entry entry() const { return entry_; }
    // A new instance's record from the entry, which HostCallback answers;
    // checked for the interface's magic, a dispatcher and possible counts.
    ombrel::vst2::AEffect* createEffect() const;
    const std::string& path() const { return file_.path(); }

private:
    loader::ModuleFile file_;
    Entry entry_ = nullptr;
};

}  // namespace ombrel::hosts::vst2
