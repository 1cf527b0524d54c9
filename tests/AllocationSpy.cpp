// The counting allocator and mutex lock of AllocationSpy.h. It replaces the
// C library's, as the sanitizers and valgrind do themselves, so it runs
// without them (natively, or under qemu-user, which emulates the program
// with its own allocator).
#include "AllocationSpy.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
// The C library's own names for its allocator. Going through them needs no dlsym, which may
// allocate itself and so come back into malloc.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);
}

namespace ombrel::test {

thread_local bool counting = false;
thread_local Calls counted;

}  // namespace ombrel::test

namespace {

using ombrel::test::counted;
using ombrel::test::counting;

// Runs inside malloc itself, so it must not allocate.
void countAllocation()
{
    if (counting)
        ++counted.allocations;
}

}  // namespace

// In a build that hides symbols by default, the replacements would otherwise not be visible to
// loaded modules.
#define OMBREL_EXPORT __attribute__((visibility("default")))

extern "C" {

OMBREL_EXPORT void* malloc(std::size_t size) noexcept
{
    countAllocation();
    return __libc_malloc(size);
}

OMBREL_EXPORT void* calloc(std::size_t count, std::size_t size) noexcept
{
    countAllocation();
    return __libc_calloc(count, size);
}

// Counts as one allocation and no free, even when the block moves.
OMBREL_EXPORT void* realloc(void* memory, std::size_t size) noexcept
{
    countAllocation();
    return __libc_realloc(memory, size);
}

// The aligned forms too, which the C++ runtime takes for over-aligned objects.
OMBREL_EXPORT void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

OMBREL_EXPORT int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept
{
    countAllocation();
    // Both conditions are needed: with 8-byte pointers, 24 is a multiple of 8, but 24 & 23 is 16,
    // so it is no power of two. A refused call has already been counted.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *memory = __libc_memalign(alignment, size);
    return *memory || size == 0 ? 0 : ENOMEM;
}

OMBREL_EXPORT void free(void* memory) noexcept
{
    // A free of null counts as well.
    if (counting)
        ++counted.frees;
    __libc_free(memory);
}

OMBREL_EXPORT int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    using Lock = int (*)(pthread_mutex_t*);
    static std::atomic<Lock> next{nullptr};
    if (counting)
        ++counted.locks;
    // Finds the real lock on first use; calling pthread_mutex_lock by name would come back into
    // this function. Threads that race here look up the same address, so relaxed order is enough.
    Lock lock = next.load(std::memory_order_relaxed);
    if (!lock) {
        lock = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        next.store(lock, std::memory_order_relaxed);
    }
    return lock(mutex);
}

}  // extern "C"
