#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// The demo's built-in test material: a few seconds of stereo sound each,
// made from nothing, the same on every run. Most of it is a mono sound in
// the middle; one piece puts two of the others side by side, one on each
// channel, to show that the channels pass through on their own.
struct DemoMaterial {
    static constexpr int kChannels = 2;

    std::string name;
    std::string description;
    std::vector<float> samples;  // interleaved, left first
    // For the side by side piece, the names of the material on its left and
    // on its right; else empty.
    std::string leftFrom, rightFrom;

    static std::vector<DemoMaterial> all(double sampleRate);

    static std::vector<float> kickDrum(double sampleRate);
    static std::vector<float> sawtoothBass(double sampleRate);
    static std::vector<float> vocalPulses(double sampleRate);
};

}  // namespace ombrel::tool
