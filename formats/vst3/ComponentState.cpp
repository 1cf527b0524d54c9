#include "formats/vst3/ComponentState.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ombrel::vst3 {

namespace {

// Bytes read until `count` or until the stream gives no more.
std::int32_t readUpTo(IBStream* stream, unsigned char* buffer, std::int32_t count)
{
    std::int32_t done = 0;
    while (done < count) {
        std::int32_t got = 0;
        if (stream->read(buffer + done, count - done, &got) != kResultOk || got <= 0 || got > count - done)
            break;
        done += got;
    }
    return done;
}

}  // namespace

std::optional<double> ComponentState::read(IBStream* stream)
{
    if (!stream)
        return std::nullopt;
    unsigned char bytes[kSize + 1];
    if (readUpTo(stream, bytes, sizeof bytes) != kSize || std::memcmp(bytes, kTag, sizeof kTag) != 0)
        return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t{bytes[4 + i]} << (8 * i);
    const double gain = std::bit_cast<double>(bits);
    if (!(gain >= 0.0 && gain <= 1.0))
        return std::nullopt;
    return gain;
}

bool ComponentState::write(IBStream* stream, double gain)
{
    if (!stream)
        return false;
    unsigned char bytes[kSize];
    std::memcpy(bytes, kTag, sizeof kTag);
    const auto bits = std::bit_cast<std::uint64_t>(gain);
    for (int i = 0; i < 8; ++i)
        bytes[4 + i] = static_cast<unsigned char>(bits >> (8 * i));
    std::int32_t done = 0;
    while (done < kSize) {
        std::int32_t put = 0;
        if (stream->write(bytes + done, kSize - done, &put) != kResultOk || put <= 0 || put > kSize - done)
            return false;
        done += put;
    }
    return true;
}

}  // namespace ombrel::vst3
