// Built into the tool only when it is linked against an older system than
// the one that compiles it (OMBREL_TOOL_LINK_ROOT: Debian 11's C library and
// the C++ runtime of g++ 10). The headers of this machine's compiler call two
// things those lack, so the tool brings them itself:
// - __libc_single_threaded (glibc 2.32), which the headers read to skip
//   atomic reference counts in a process of one thread. 0 says the process
//   may have more: the counts are then always atomic, right in any process.
// - std::__throw_bad_array_new_length (the runtime of g++ 12), which an
//   allocator calls for an array whose size cannot be counted.
#include <new>

extern "C" {
char __libc_single_threaded = 0;
}

namespace std {
[[noreturn]] void __throw_bad_array_new_length()
{
    throw bad_array_new_length();
}
}  // namespace std
