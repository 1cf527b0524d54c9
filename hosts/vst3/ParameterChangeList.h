#pragma once

#include <array>
#include <cstdint>

#include "hosts/vst3/PointQueue.h"

namespace ombrel::hosts::vst3 {

// A block's parameter changes: a few queues, one per parameter, in fixed
// storage. It lives on the host's side; its count of references only counts.
class ParameterChangeList final : public ombrel::vst3::IParameterChanges {
public:
    static constexpr std::int32_t kCapacity = 4;

    void clear() { count_ = 0; }

    ombrel::vst3::tresult queryInterface(const char* iid, void** object) override;
    std::uint32_t addRef() override { return ++references_; }
    std::uint32_t release() override { return --references_; }

    std::int32_t getParameterCount() override { return count_; }
    ombrel::vst3::IParamValueQueue* getParameterData(std::int32_t index) override;
    // The queue of `id`, a new one if it has none yet.
    ombrel::vst3::IParamValueQueue* addParameterData(const ombrel::vst3::ParamID* id, std::int32_t* index) override;

private:
    std::int32_t count_ = 0;
    std::array<PointQueue, kCapacity> queues_;
    std::uint32_t references_ = 1;
};

}  // namespace ombrel::hosts::vst3
