#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vst2/EffectRecord.h"
#include "vst2/Opcodes.h"

namespace ombrel::test {

// The host of every test and fuzzer that makes an effect: it answers the
// interface-version query, records every call, and answers 0 to the rest.
// A callback carries no context of its own (`main` calls it before any record
// exists), so there is one record per process. Recording takes no lock and
// allocates nothing, so that a test counting the module's allocations and
// locks sees only the module's.
class TestHost {
public:
    struct Call {
        vst2::AEffect* effect;
        std::int32_t opcode, index;
        std::intptr_t value;
        void* ptr;
        float opt;
    };

    static constexpr std::intptr_t kVersion = 2400;
    static constexpr std::size_t kRecorded = 2048;  // calls after these are counted only

    static std::intptr_t callback(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t value, void* ptr, float opt)
    {
        const std::size_t n = count_.fetch_add(1);
        if (n < kRecorded)
            calls_[n] = {effect, opcode, index, value, ptr, opt};
        return opcode == vst2::audioMasterVersion ? versionAnswer_.load() : 0;
    }

    // Forgets the calls so far; from now on the version query is answered
    // with `versionAnswer`.
    static void reset(std::intptr_t versionAnswer = kVersion)
    {
        count_ = 0;
        versionAnswer_ = versionAnswer;
    }

    static std::size_t callCount() { return count_; }
    // The calls since the last reset, in order (the first kRecorded of them).
    static std::span<const Call> calls() { return {calls_.data(), std::min(callCount(), kRecorded)}; }

private:
    static inline std::array<Call, kRecorded> calls_{};
    static inline std::atomic<std::size_t> count_{0};
    static inline std::atomic<std::intptr_t> versionAnswer_{kVersion};
};

}  // namespace ombrel::test
