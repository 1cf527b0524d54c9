/*
 * Loads a plug-in module, creates one effect through its "main" entry point and calls that
 * effect's function pointers without a host layer between. The object owns both the module and the
 * effect until its destructor.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "ModuleLoader.h"
#include "TestHost.h"
#include "vst2/EffectRecord.h"
#include "vst2/Opcodes.h"

namespace ombrel::test {

// Ombrel Demo driven directly through its record, as the reference that
// `ombrel` is measured against.
class DirectModule {
public:
    explicit DirectModule(const std::string& path)
    {
        handle_ = loadModule(path.c_str());
        if (!handle_)
            throw std::runtime_error(loadError());
        auto entry = reinterpret_cast<vst2::AEffect* (*)(vst2::audioMasterCallback)>(findSymbol(handle_, "main"));
        effect_ = entry(&TestHost::callback);
    }
    ~DirectModule()
    {
        // The dispatcher's code lives in the module, so the effect must close before the module is
        // unloaded.
        effect_->dispatcher(effect_, vst2::effClose, 0, 0, nullptr, 0.0f);
        unloadModule(handle_);
    }
    // A copy would close the same effect and unload the same handle twice.
    DirectModule(const DirectModule&) = delete;
    DirectModule& operator=(const DirectModule&) = delete;

    void setGain(float gain) { effect_->setParameter(effect_, 0, gain); }

    // Both channels in one block.
    void process(std::vector<float>& left, std::vector<float>& right)
    {
        // Input and output are the same buffers, so the result overwrites both vectors; right
        // needs at least as many samples as left.
        float* buffers[] = {left.data(), right.data()};
        effect_->processReplacing(effect_, buffers, buffers,
                                  static_cast<std::int32_t>(left.size()));
    }

private:
    void* handle_ = nullptr;
    vst2::AEffect* effect_ = nullptr;
};

}  // namespace ombrel::test
