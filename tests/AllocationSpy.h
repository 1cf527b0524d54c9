#pragma once

namespace ombrel::test {

// The allocations, frees and mutex locks of one thread. A program linked
// with AllocationSpy.cpp replaces the C library's allocator and mutex lock
// with counting ones and exports them (ENABLE_EXPORTS), so that the modules
// it loads call them too.
struct Calls {
    long allocations = 0, frees = 0, locks = 0;
};

// Only the calls of the thread while callsOf runs its call.
extern thread_local bool counting;
extern thread_local Calls counted;

template <typename Call>
Calls callsOf(Call call)
{
    counted = {};
    counting = true;
    call();
    counting = false;
    return counted;
}

inline void add(Calls& total, const Calls& more)
{
    total.allocations += more.allocations;
    total.frees += more.frees;
    total.locks += more.locks;
}

}  // namespace ombrel::test
