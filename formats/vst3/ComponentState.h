#pragma once

#include <optional>

#include "interfaces/vst3/InterfaceBasics.h"

namespace ombrel::vst3 {

// The component's state: 12 bytes, the tag "Omb1" (the format's version in
// its last character), then the gain as a little-endian IEEE double from 0
// to 1 (effect/GainStateBytes.h). Any thread; reads and writes in a loop,
// since a stream may take or give fewer bytes than asked.
struct ComponentState {
    static constexpr unsigned char kTag[] = {'O', 'm', 'b', '1'};
    static constexpr int kSize = sizeof kTag + 8;

    // The gain of the state at the stream's position; nothing for a stream
    // that ends early, has another tag or a gain outside 0 to 1. Reads the 12
    // bytes and no more: a host may hand a view of a larger container, whose
    // bytes after the state are not the state's.
    static std::optional<double> read(IBStream* stream);

    // Whether the whole state was written.
    static bool write(IBStream* stream, double gain);
};

}  // namespace ombrel::vst3
