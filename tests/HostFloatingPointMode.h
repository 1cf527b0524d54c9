#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace ombrel::test {

// The floating-point modes a host may leave on its threads, as this
// processor's control register spells them. On aarch64 one bit (FZ) flushes
// both results and operands, so flush-to-zero and denormals-are-zero are the
// same mode there.
#if defined(__x86_64__) || defined(__i386__)
struct HostMode {
    static constexpr std::uint64_t standard = 0x1F80;  // MXCSR: all masked, nearest
    static constexpr std::uint64_t flushToZero = 0x8000;
    static constexpr std::uint64_t denormalsAreZero = 0x0040;
    static constexpr std::uint64_t towardZero = 0x6000;
    static constexpr std::uint64_t upward = 0x4000;
    static constexpr std::uint64_t stickyFlags = 0x3F;
    static std::uint64_t get() { return _mm_getcsr(); }
    static void set(std::uint64_t mode) { _mm_setcsr(static_cast<unsigned>(mode)); }
};
#elif defined(__aarch64__)
struct HostMode {
    static constexpr std::uint64_t standard = 0;  // FPCR
    static constexpr std::uint64_t flushToZero = 1u << 24;
    static constexpr std::uint64_t denormalsAreZero = 1u << 24;
    static constexpr std::uint64_t towardZero = 3u << 22;
    static constexpr std::uint64_t upward = 1u << 22;
    static constexpr std::uint64_t stickyFlags = 0;  // they live in FPSR
    static std::uint64_t get()
    {
        std::uint64_t fpcr;
        asm volatile("mrs %0, fpcr" : "=r"(fpcr));
        return fpcr;
    }
    static void set(std::uint64_t mode) { asm volatile("msr fpcr, %0" : : "r"(mode) : "memory"); }
};
#else
#error "no host floating-point modes for this processor"
#endif

#if defined(_WIN32) && (defined(__x86_64__) || defined(__i386__))
// Where the C library computes with x87 code, the x87 control word is part of
// the host's mode too: precision and rounding.
struct HostX87Mode {
    static constexpr std::uint16_t singlePrecisionTowardZero = 0x0C7F;
    static std::uint16_t get()
    {
        std::uint16_t word;
        asm volatile("fnstcw %0" : "=m"(word));
        return word;
    }
    static void set(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }
};
#endif

}  // namespace ombrel::test
