#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "interfaces/vst2/EffectRecord.h"

namespace ombrel::hosts::vst2 {

// What this host answers when a module calls back, and the record of the
// calls. The callback carries no context of its own (a module's entry calls
// it before any record exists), so there is one host per process, reached
// through `instance()`. Answering and recording take no lock and allocate
// nothing (unless verbose), so that a test counting a module's allocations
// and locks sees only the module's.
class HostCallback {
public:
    struct Request {
        ombrel::vst2::AEffect* effect;
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t value;
        void* ptr;
        float opt;
        std::intptr_t answer;
    };

    static constexpr std::intptr_t kVersion = 2400;
    // A module may call back for every block; the record keeps the first ones
    // and counts the rest.
    static constexpr std::size_t kRecorded = 10000;

    static HostCallback& instance();
    static std::intptr_t callback(ombrel::vst2::AEffect* effect, std::int32_t opcode,
                                  std::int32_t index, std::intptr_t value, void* ptr, float opt);
    static std::string opcodeName(std::int32_t opcode);

    // Forgets the calls so far; from now on the version query is answered
    // with `version`.
    void reset(std::intptr_t version = kVersion);
    void setProcessing(float sampleRate, std::int32_t blockSize);
    void setCurrentId(std::int32_t uniqueID);
    // Each request is then shown on stderr.
    void setVerbose(bool verbose);

    std::size_t callCount() const { return count_; }
    // The calls since the last reset, in order (the first kRecorded of them).
    std::span<const Request> requests() const;

private:
    constexpr HostCallback() = default;
    std::intptr_t answer(std::int32_t opcode, void* ptr) const;

    static HostCallback host_;

    std::array<Request, kRecorded> requests_{};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::intptr_t> version_{kVersion};
    std::atomic<float> sampleRate_{44100.0f};
    std::atomic<std::int32_t> blockSize_{512};
    std::atomic<std::int32_t> currentId_{0};
    std::atomic<bool> verbose_{false};
};

}  // namespace ombrel::hosts::vst2
