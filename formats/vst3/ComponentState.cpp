/*
 * Moves a gain between a host's stream and the tagged byte layout. Both directions wrap the stream
 * in a callback that reports the bytes moved, or -1 when the stream fails, and leave the looping
 * and the layout to the effect's helpers.
 */
#include "formats/vst3/ComponentState.h"

#include <cstddef>
#include <cstdint>

#include "effect/GainStateBytes.h"

namespace ombrel::vst3 {

static_assert(ComponentState::kSize == 12);

std::optional<double> ComponentState::read(IBStream* stream)
{
    if (!stream)
        return std::nullopt;
    unsigned char bytes[kSize];
    const auto got = effect::readStream(bytes, [stream](unsigned char* buffer, std::size_t count) -> std::int64_t {
        std::int32_t read = 0;
        if (stream->read(buffer, static_cast<std::int32_t>(count), &read) != kResultOk)
            return -1;
        return read;
    });
    // Any count but the full 12 is refused, so readGainState never sees the uninitialized rest of
    // the array.
    if (got != sizeof bytes)
        return std::nullopt;
    return effect::readGainState(bytes, kTag);
}

bool ComponentState::write(IBStream* stream, double gain)
{
    if (!stream)
        return false;
    unsigned char bytes[kSize];
    effect::writeGainState(bytes, kTag, gain);
    return effect::writeStream(bytes, [stream](const unsigned char* buffer, std::size_t count) -> std::int64_t {
        std::int32_t written = 0;
        // The stream's write takes a non-const pointer, hence the cast.
        if (stream->write(const_cast<unsigned char*>(buffer), static_cast<std::int32_t>(count), &written) != kResultOk)
            return -1;
        return written;
    });
}

}  // namespace ombrel::vst3
