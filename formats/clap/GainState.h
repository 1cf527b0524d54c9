#pragma once

#include <optional>

#include "interfaces/clap/Interface.h"

namespace ombrel::clap {

// The saved state of the effect: the gain in 16 bytes, little-endian: the
// four bytes "Ombg", the format number 1 (32 bits), the gain (binary64).

// Writes the state of `gain` to the stream, however few bytes each write
// takes. False if the stream fails or takes nothing.
bool saveGainState(const OutputStream& stream, double gain);

// Reads a whole state from the stream, however few bytes each read gives,
// and checks that the stream ends there. Nothing for a read error, a stream
// shorter or longer than a state, another magic or format, or a gain that is
// not a number from 0 to 1.
std::optional<double> loadGainState(const InputStream& stream);

}  // namespace ombrel::clap
