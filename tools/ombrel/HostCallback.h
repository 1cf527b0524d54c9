#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vst2/EffectRecord.h"

namespace ombrel::tool {

// What this host answers when a module calls back. The callback carries no
// context of its own (the first call comes before any record exists), so
// there is one host per process, reached through `instance()`.
class HostCallback {
public:
    struct Request {
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t value;
        float opt;
        std::intptr_t answer;
    };

    static constexpr std::intptr_t kVersion = 2400;
    // A module may call back for every block; the record keeps the first ones.
    static constexpr std::size_t kMaxRecorded = 10000;

    static HostCallback& instance();
    static std::intptr_t callback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t value, void* ptr, float opt);
    static std::string opcodeName(std::int32_t opcode);

    void setProcessing(float sampleRate, std::int32_t blockSize);
    void setVerbose(bool verbose);
    void setCurrentId(std::int32_t uniqueID);
    std::vector<Request> requests() const;

private:
    HostCallback() = default;
    std::intptr_t answer(std::int32_t opcode, std::intptr_t value, void* ptr) const;

    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    float sampleRate_ = 44100.0f;
    std::int32_t blockSize_ = 512;
    std::int32_t currentId_ = 0;
    bool verbose_ = false;
};

}  // namespace ombrel::tool
