#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "interfaces/vst3/InterfaceBasics.h"

namespace ombrel::hosts::vst3 {

// A host's state stream over bytes in memory, which may hand out fewer
// bytes per read, and take fewer per write, than asked (as the interface
// allows). At its end a read
// succeeds with 0 bytes. It lives on the host's side; its count of
// references only counts.
class MemoryStream final : public ombrel::vst3::IBStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> bytes = {}, std::int32_t mostPerRead = 0x7FFFFFFF,
                          std::int32_t mostPerWrite = 0x7FFFFFFF)
        : bytes_(std::move(bytes)), mostPerRead_(mostPerRead), mostPerWrite_(mostPerWrite)
    {
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::int64_t position() const { return position_; }
    std::uint32_t references() const { return references_; }

    ombrel::vst3::tresult queryInterface(const char* iid, void** object) override;
    std::uint32_t addRef() override { return ++references_; }
    std::uint32_t release() override { return --references_; }

    ombrel::vst3::tresult read(void* buffer, std::int32_t bytes, std::int32_t* bytesRead) override;
    ombrel::vst3::tresult write(void* buffer, std::int32_t bytes, std::int32_t* bytesWritten) override;
    ombrel::vst3::tresult seek(std::int64_t position, std::int32_t mode, std::int64_t* result) override;
    ombrel::vst3::tresult tell(std::int64_t* position) override;

private:
    std::vector<std::uint8_t> bytes_;
    std::int32_t mostPerRead_;
    std::int32_t mostPerWrite_;
    std::int64_t position_ = 0;
    std::uint32_t references_ = 1;
};

}  // namespace ombrel::hosts::vst3
