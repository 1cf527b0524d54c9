#include "formats/clap/GainState.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "effect/GainStateBytes.h"

namespace ombrel::clap {

namespace {

// "Ombg" and the format number 1, little-endian; then the gain.
constexpr unsigned char kHeader[] = {'O', 'm', 'b', 'g', 1, 0, 0, 0};
constexpr std::size_t kStateSize = sizeof kHeader + 8;

}  // namespace

bool saveGainState(const OutputStream& stream, double gain)
{
    if (!stream.write)
        return false;
    unsigned char bytes[kStateSize];
    effect::writeGainState(bytes, kHeader, gain);
    return effect::writeStream(bytes, [&stream](const unsigned char* buffer, std::size_t count) {
        return stream.write(&stream, buffer, count);
    });
}

std::optional<double> loadGainState(const InputStream& stream)
{
    if (!stream.read)
        return std::nullopt;
    // One byte more than a state, to see the stream end after it.
    unsigned char bytes[kStateSize + 1];
    const auto got = effect::readStream(bytes, [&stream](unsigned char* buffer, std::size_t count) {
        return stream.read(&stream, buffer, count);
    });
    if (got != kStateSize)
        return std::nullopt;
    return effect::readGainState(std::span(bytes, kStateSize), kHeader);
}

}  // namespace ombrel::clap
