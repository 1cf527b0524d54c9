#include "formats/clap/GainState.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effect/Identity.h"

namespace ombrel::clap {

namespace {

constexpr std::size_t kStateSize = 16;
constexpr unsigned char kMagic[4] = {'O', 'm', 'b', 'g'};
constexpr std::uint32_t kFormat = 1;

void putLittleEndian(unsigned char* bytes, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t littleEndian(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

bool saveGainState(const OutputStream& stream, double gain)
{
    unsigned char bytes[kStateSize];
    std::memcpy(bytes, kMagic, sizeof kMagic);
    putLittleEndian(bytes + 4, kFormat, 4);
    putLittleEndian(bytes + 8, std::bit_cast<std::uint64_t>(gain), 8);
    if (!stream.write)
        return false;
    for (std::size_t done = 0; done < kStateSize;) {
        const std::int64_t written = stream.write(&stream, bytes + done, kStateSize - done);
        if (written <= 0 || static_cast<std::uint64_t>(written) > kStateSize - done)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<double> loadGainState(const InputStream& stream)
{
    if (!stream.read)
        return std::nullopt;
    // One byte more than a state, to see the stream end after it.
    unsigned char bytes[kStateSize + 1];
    std::size_t done = 0;
    while (done < sizeof bytes) {
        const std::int64_t read = stream.read(&stream, bytes + done, sizeof bytes - done);
        if (read == 0)
            break;
        if (read < 0 || static_cast<std::uint64_t>(read) > sizeof bytes - done)
            return std::nullopt;
        done += static_cast<std::size_t>(read);
    }
    if (done != kStateSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0 ||
        littleEndian(bytes + 4, 4) != kFormat)
        return std::nullopt;
    const double gain = std::bit_cast<double>(littleEndian(bytes + 8, 8));
    if (!(gain >= effect::kParameterMinimum && gain <= effect::kParameterMaximum))
        return std::nullopt;
    return gain;
}

}  // namespace ombrel::clap
