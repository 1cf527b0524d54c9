#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "interfaces/clap/Interface.h"

namespace ombrel::hosts::clap {

// Where a plug-in saves its state: a stream that takes at most `chunk` bytes
// a write and fails (-1) once `failAt` bytes have been written.
class MemoryOutputStream {
public:
    explicit MemoryOutputStream(std::size_t chunk = 1 << 20,
                                std::size_t failAt = std::numeric_limits<std::size_t>::max());

    const ombrel::clap::OutputStream* stream() const { return &stream_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }
    int writes() const { return writes_; }

private:
    static std::int64_t write(const ombrel::clap::OutputStream* stream, const void* buffer, std::uint64_t size);

    std::vector<unsigned char> bytes_;
    std::size_t chunk_, failAt_;
    int writes_ = 0;
    ombrel::clap::OutputStream stream_;
};

}  // namespace ombrel::hosts::clap
