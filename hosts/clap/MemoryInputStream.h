#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "interfaces/clap/Interface.h"

namespace ombrel::hosts::clap {

// A state to load, given to a plug-in as a stream that moves at most `chunk`
// bytes a read and fails (-1) once `failAt` bytes have been read.
class MemoryInputStream {
public:
    explicit MemoryInputStream(std::vector<unsigned char> bytes, std::size_t chunk = 1 << 20,
                               std::size_t failAt = std::numeric_limits<std::size_t>::max());

    const ombrel::clap::InputStream* stream() const { return &stream_; }
    std::size_t position() const { return position_; }

private:
    static std::int64_t read(const ombrel::clap::InputStream* stream, void* buffer, std::uint64_t size);

    std::vector<unsigned char> bytes_;
    std::size_t chunk_, failAt_, position_ = 0;
    ombrel::clap::InputStream stream_;
};

}  // namespace ombrel::hosts::clap
