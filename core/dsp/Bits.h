#pragma once

#include <cstring>
#include <type_traits>

namespace ombrel {

// The same bits as another type of the same size: std::bit_cast, which
// g++ 10 (the compiler of Debian 11, where the host side and its tests are
// also built) does not have.
template <class To, class From>
To bitCast(const From& from)
{
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace ombrel
