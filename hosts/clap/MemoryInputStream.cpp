/*
 * Serves a byte vector through a CLAP stream callback that finds its object through the record's
 * ctx, so the object must stay in place while a plug-in holds stream().
 */
#include "hosts/clap/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace ombrel::hosts::clap {

MemoryInputStream::MemoryInputStream(std::vector<unsigned char> bytes, std::size_t chunk, std::size_t failAt)
    : bytes_(std::move(bytes)), chunk_(chunk), failAt_(failAt), stream_{this, read}
{
}

std::int64_t MemoryInputStream::read(const ombrel::clap::InputStream* stream, void* buffer, std::uint64_t size)
{
    auto& self = *static_cast<MemoryInputStream*>(stream->ctx);
    if (self.position_ >= self.failAt_)
        return -1;
    // Ten bytes with chunk 4 come as 4, 4 and 2, then 0, the end.
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>({size, self.chunk_, self.bytes_.size() - self.position_}));
    if (count > 0)
        std::memcpy(buffer, self.bytes_.data() + self.position_, count);
    self.position_ += count;
    return static_cast<std::int64_t>(count);
}

}  // namespace ombrel::hosts::clap
