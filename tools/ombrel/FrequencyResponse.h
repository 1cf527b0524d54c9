#pragma once

#include <vector>

namespace ombrel::tool {

// Magnitude, phase and group delay of an impulse response at any frequency.
// The phase is unwrapped from 0 Hz on (negative is a lag), in turns.
class FrequencyResponse {
public:
    struct Point {
        double frequency;
        double magnitudeDb;
        double phaseTurns;
        double groupDelaySamples;
    };

    FrequencyResponse(std::vector<double> impulse, double sampleRate);

    Point at(double frequency) const;
    double sampleRate() const { return sampleRate_; }

    // From `low` up, `perOctave` to an octave, ending exactly at `high`.
    static std::vector<double> logFrequencies(double low, double high, int perOctave);

private:
    double unwrappedNear(double frequency) const;

    std::vector<double> impulse_;
    double sampleRate_;
    std::vector<double> gridPhase_;  // unwrapped turns on a fine uniform grid, 0 Hz to Nyquist
};

}  // namespace ombrel::tool
