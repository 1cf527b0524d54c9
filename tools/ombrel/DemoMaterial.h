#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// The demo's built-in test material: a few seconds of mono sound each, made
// from nothing, the same on every run.
struct DemoMaterial {
    std::string name;
    std::string description;
    std::vector<float> samples;

    static std::vector<DemoMaterial> all(double sampleRate);

    static std::vector<float> kickDrum(double sampleRate);
    static std::vector<float> sawtoothBass(double sampleRate);
    static std::vector<float> vocalPulses(double sampleRate);
};

}  // namespace ombrel::tool
