#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ombrel::fuzz {

// Hands out a fuzzer input as numbers of the widths a host passes. Once the
// input is used up every read gives zero, so any input is a whole sequence.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }

    template <typename T>
    T read()
    {
        T value{};
        const std::size_t n = position_ < size_ ? std::min(sizeof value, size_ - position_) : 0;
        if (n > 0)
            std::memcpy(&value, data_ + position_, n);
        position_ += n;
        return value;
    }

    std::uint8_t u8() { return read<std::uint8_t>(); }
    std::int32_t i32() { return read<std::int32_t>(); }
    std::intptr_t word() { return read<std::intptr_t>(); }
    float f32() { return std::bit_cast<float>(read<std::uint32_t>()); }

    // Up to `count` raw bytes into `out`; the rest of `out` is left as it is.
    void bytes(void* out, std::size_t count)
    {
        const std::size_t n = position_ < size_ ? std::min(count, size_ - position_) : 0;
        if (n > 0)
            std::memcpy(out, data_ + position_, n);
        position_ += n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace ombrel::fuzz
