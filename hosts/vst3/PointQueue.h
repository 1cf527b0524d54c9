#pragma once

#include <array>
#include <cstdint>

#include "interfaces/vst3/ProcessorInterfaces.h"

namespace ombrel::hosts::vst3 {

// One parameter's points for a block, as a host hands them over: in a fixed
// array, so that filling it allocates nothing. It lives on the host's side;
// its count of references only counts.
class PointQueue final : public ombrel::vst3::IParamValueQueue {
public:
    static constexpr std::int32_t kCapacity = 512;

    void reset(ombrel::vst3::ParamID id)
    {
        id_ = id;
        count_ = 0;
    }

    ombrel::vst3::tresult queryInterface(const char* iid, void** object) override;
    std::uint32_t addRef() override { return ++references_; }
    std::uint32_t release() override { return --references_; }

    ombrel::vst3::ParamID getParameterId() override { return id_; }
    std::int32_t getPointCount() override { return count_; }
    ombrel::vst3::tresult getPoint(std::int32_t index, std::int32_t* sampleOffset,
                                   ombrel::vst3::ParamValue* value) override;
    // Takes the points in the order given, whatever their offsets.
    ombrel::vst3::tresult addPoint(std::int32_t sampleOffset, ombrel::vst3::ParamValue value,
                                   std::int32_t* index) override;

private:
    struct Point {
        std::int32_t offset;
        ombrel::vst3::ParamValue value;
    };
    ombrel::vst3::ParamID id_ = 0;
    std::int32_t count_ = 0;
    std::array<Point, kCapacity> points_{};
    std::uint32_t references_ = 1;
};

}  // namespace ombrel::hosts::vst3
