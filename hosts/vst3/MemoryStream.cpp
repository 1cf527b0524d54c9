/*
 * Implements a module's state stream over a byte vector, with one position shared by reading,
 * writing and seeking. Each transfer moves the position by the bytes really transferred, which may
 * be fewer than asked, so callers have to loop on the reported count.
 */
#include "hosts/vst3/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace ombrel::hosts::vst3 {

using namespace ombrel::vst3;

tresult MemoryStream::queryInterface(const char* iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || IBStream::iid.matches(iid)) {
        *object = static_cast<IBStream*>(this);
        addRef();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult MemoryStream::read(void* buffer, std::int32_t bytes, std::int32_t* bytesRead)
{
    // A null buffer is accepted only for a request of 0 bytes.
    if (bytes < 0 || (bytes > 0 && !buffer))
        return kInvalidArgument;
    const std::int64_t left = static_cast<std::int64_t>(bytes_.size()) - position_;
    // The request is cut to the per-read limit and then to what is left. With 10 bytes, position 8
    // and a request for 4, left is 2 and so n is 2.
    const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min<std::int64_t>(bytes, mostPerRead_), 0, left));
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    if (bytesRead)
        *bytesRead = n;
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, std::int32_t bytes, std::int32_t* bytesWritten)
{
    if (bytes < 0 || (bytes > 0 && !buffer))
        return kInvalidArgument;
    const std::int32_t n = std::min(bytes, mostPerWrite_);
    const auto end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(n);
    // Grows only when the write passes the end; otherwise bytes are overwritten in place. With 4
    // bytes held and position 6, writing 2 resizes to 8, and bytes 4 and 5 become zero.
    if (end > bytes_.size())
        bytes_.resize(end);
    if (n > 0)
        std::memcpy(bytes_.data() + position_, buffer, static_cast<std::size_t>(n));
    position_ += n;
    if (bytesWritten)
        *bytesWritten = n;
    return kResultOk;
}

tresult MemoryStream::seek(std::int64_t position, std::int32_t mode, std::int64_t* result)
{
    const std::int64_t base = mode == kIBSeekSet ? 0
                              : mode == kIBSeekCur ? position_
                              : mode == kIBSeekEnd ? static_cast<std::int64_t>(bytes_.size())
                                                   : -1;
    // An unknown mode gives base -1 and is refused, as is a target before the start; the position
    // then stays as it was. With 10 bytes, -4 from kIBSeekEnd gives 6. There is no upper limit, so
    // a position past the end is accepted.
    if (base < 0 || base + position < 0)
        return kInvalidArgument;
    position_ = base + position;
    if (result)
        *result = position_;
    return kResultOk;
}

tresult MemoryStream::tell(std::int64_t* position)
{
    if (!position)
        return kInvalidArgument;
    *position = position_;
    return kResultOk;
}

}  // namespace ombrel::hosts::vst3
