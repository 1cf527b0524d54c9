#pragma once

#include <cstddef>
#include <optional>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OMBREL_SANITIZER_ALLOCATOR 1
#endif
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OMBREL_SANITIZER_ALLOCATOR 1
#endif
#if OMBREL_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ombrel::test {

// Bytes the process holds on its heap, from the sanitizer's allocator where
// one replaces the C library's; none where the allocator does not tell (as
// under valgrind, which checks for leaks itself).
inline std::optional<std::size_t> heapInUse()
{
#if OMBREL_SANITIZER_ALLOCATOR
    const std::size_t bytes = __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 33)
    const std::size_t bytes = mallinfo2().uordblks;
#else
    // Before glibc 2.33 only mallinfo, whose counts are ints.
    const std::size_t bytes = static_cast<unsigned>(mallinfo().uordblks);
#endif
#else
    const std::size_t bytes = 0;
#endif
    return bytes ? std::optional(bytes) : std::nullopt;
}

}  // namespace ombrel::test
