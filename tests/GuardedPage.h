#pragma once

#include <cstddef>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ombrel::test {

// One read-write page followed by one page that faults on any access, to
// catch reads past a buffer.
class GuardedPage {
public:
    GuardedPage()
    {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_ = info.dwPageSize;
        void* pages = VirtualAlloc(nullptr, 2 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD previous;
        if (pages && VirtualProtect(static_cast<char*>(pages) + size_, size_, PAGE_NOACCESS, &previous))
            start_ = static_cast<char*>(pages);
#else
        size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* pages = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages != MAP_FAILED && mprotect(static_cast<char*>(pages) + size_, size_, PROT_NONE) == 0)
            start_ = static_cast<char*>(pages);
#endif
    }
    ~GuardedPage()
    {
        if (!start_)
            return;
#if defined(_WIN32)
        VirtualFree(start_, 0, MEM_RELEASE);
#else
        munmap(start_, 2 * size_);
#endif
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    bool ready() const { return start_ != nullptr; }
    // The first byte that faults; the bytes before it are writable.
    char* end() const { return start_ + size_; }

private:
    char* start_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace ombrel::test
