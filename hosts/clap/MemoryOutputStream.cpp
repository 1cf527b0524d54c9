/*
 * Collects what a plug-in saves in a byte vector, through a callback that finds its object by the
 * record's ctx.
 */
#include "hosts/clap/MemoryOutputStream.h"

#include <algorithm>

namespace ombrel::hosts::clap {

MemoryOutputStream::MemoryOutputStream(std::size_t chunk, std::size_t failAt)
    : chunk_(chunk), failAt_(failAt), stream_{this, write}
{
}

std::int64_t MemoryOutputStream::write(const ombrel::clap::OutputStream* stream, const void* buffer,
                                       std::uint64_t size)
{
    auto& self = *static_cast<MemoryOutputStream*>(stream->ctx);
    ++self.writes_;
    // Tested before taking bytes, so the total may pass failAt: with chunk 4 and failAt 6, two
    // full writes leave 8 bytes and the third fails.
    if (self.bytes_.size() >= self.failAt_)
        return -1;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, self.chunk_));
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    self.bytes_.insert(self.bytes_.end(), bytes, bytes + count);
    return static_cast<std::int64_t>(count);
}

}  // namespace ombrel::hosts::clap
