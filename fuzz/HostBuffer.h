#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace ombrel::fuzz {

// A host's buffer of exactly `size` bytes on the heap, so that AddressSanitizer
// reports any access past its end, and a copy of what it held before a
// request, so that a harness sees every byte the request wrote.
class HostBuffer {
public:
    explicit HostBuffer(std::size_t size, unsigned char fill = 0xA5)
        : size_(size), bytes_(new unsigned char[size]), before_(new unsigned char[size])
    {
        std::memset(bytes_.get(), fill, size);
        keep();
    }

    unsigned char* data() { return bytes_.get(); }
    char* text() { return reinterpret_cast<char*>(bytes_.get()); }
    std::size_t size() const { return size_; }

    // Takes the present contents as the state to compare with.
    void keep() { std::memcpy(before_.get(), bytes_.get(), size_); }

    bool untouchedFrom(std::size_t offset) const
    {
        return offset >= size_ ||
               std::memcmp(bytes_.get() + offset, before_.get() + offset, size_ - offset) == 0;
    }
    bool untouched() const { return untouchedFrom(0); }

    // The length of a text the request wrote: the position of its zero byte,
    // or none (size()) if the buffer holds no zero byte.
    std::size_t textLength() const
    {
        const void* zero = std::memchr(bytes_.get(), 0, size_);
        return zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes_.get())
                    : size_;
    }

private:
    std::size_t size_;
    std::unique_ptr<unsigned char[]> bytes_;
    std::unique_ptr<unsigned char[]> before_;
};

}  // namespace ombrel::fuzz
