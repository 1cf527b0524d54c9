#pragma once

#include <cstddef>

namespace ombrel::effect {

// Writes an ASCII text into a zero-terminated field of `size` (at least 1)
// characters, cut to fit: the one way every edition and host hands a text
// over, into char or UTF-16 fields alike.
template <class Char>
void copyText(const char* text, Char* field, std::size_t size)
{
    std::size_t i = 0;
    for (; text[i] != '\0' && i + 1 < size; ++i)
        field[i] = static_cast<Char>(static_cast<unsigned char>(text[i]));
    field[i] = Char{};
}

}  // namespace ombrel::effect
