#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ombrel::effect {

// The bytes of a saved state, whatever the edition: a header of the
// edition's own (its tag, maybe a format number), then the gain as a
// little-endian IEEE double from 0 to 1. The editions differ in the header
// and in how their streams hand bytes over, not in this.

// The gain of `state`: nothing unless it is `header` and eight bytes of a gain
// from 0 to 1.
std::optional<double> readGainState(std::span<const unsigned char> state, std::span<const unsigned char> header);

// `header`, then `gain`, into `state` (header.size() + 8 bytes).
void writeGainState(std::span<unsigned char> state, std::span<const unsigned char> header, double gain);

// Fills `bytes` from a stream that may give fewer bytes than asked: calls
// read(buffer, count) until `bytes` is full, and stops early when it gives 0
// (the end). Nothing if it fails (a negative count, or more than asked);
// otherwise the number of bytes read.
template <class Read>
std::optional<std::size_t> readStream(std::span<unsigned char> bytes, Read read)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::int64_t got = read(bytes.data() + done, bytes.size() - done);
        if (got == 0)
            break;
        if (got < 0 || static_cast<std::uint64_t>(got) > bytes.size() - done)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Writes all of `bytes` to a stream that may take fewer than offered:
// calls write(buffer, count) until all is written. False if it takes
// nothing, fails (negative) or claims more than offered.
template <class Write>
bool writeStream(std::span<const unsigned char> bytes, Write write)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const std::int64_t put = write(bytes.data() + done, bytes.size() - done);
        if (put <= 0 || static_cast<std::uint64_t>(put) > bytes.size() - done)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace ombrel::effect
