#pragma once

#include <string>

#include "vst2/EffectRecord.h"

namespace ombrel::tool {

// One loaded module file and its entry. Records made through it must be
// closed before the module goes.
class PluginModule {
public:
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // A new instance's record, checked for the interface's magic.
    vst2::AEffect* createEffect() const;
    const std::string& path() const { return path_; }

private:
    using Entry = vst2::AEffect* (*)(vst2::audioMasterCallback);

    std::string path_;
    void* handle_ = nullptr;
    Entry entry_ = nullptr;
};

}  // namespace ombrel::tool
