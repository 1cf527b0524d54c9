/*
 * Synthesizes two seconds each of three mono sounds and pairs them into interleaved stereo pieces.
 * Each generator fills a buffer of doubles and passes it through the same peak scaling, so the
 * sounds come out as floats with equal peaks. The list builder renders the three once, sums and
 * rescales them for the mix, then doubles or pairs them as left and right. Nothing is kept between
 * calls.
 */
#include "tools/ombrel/DemoMaterial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrel::tool {

namespace {

constexpr double kSeconds = 2.0;
constexpr double kPeak = 0.7079457843841379;  // -3 dBFS
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Scales by the largest magnitude so that the peak lands on kPeak: with a peak of 2.0, a sample of
// 1.0 becomes about 0.354. A silent signal stays at zero instead of being divided by zero.
std::vector<float> normalised(std::vector<double> signal)
{
    double peak = 0.0;
    for (double x : signal)
        peak = std::max(peak, std::fabs(x));
    std::vector<float> result;
    for (double x : signal)
        result.push_back(static_cast<float>(peak > 0.0 ? x * kPeak / peak : 0.0));
    return result;
}

std::size_t lengthAt(double sampleRate)
{
    return static_cast<std::size_t>(kSeconds * sampleRate);
}

// A two-pole resonance, as in a formant of the voice.
class Resonator {
public:
    // The poles sit at a radius below 1 for a positive bandwidth, so the ringing dies away. At
    // 44100 Hz a bandwidth of 110 Hz gives about 0.992; a wider band gives a smaller radius and a
    // shorter ring.
    Resonator(double frequency, double bandwidth, double sampleRate)
    {
        const double radius = std::exp(-std::numbers::pi * bandwidth / sampleRate);
        a1_ = -2.0 * radius * std::cos(kTwoPi * frequency / sampleRate);
        a2_ = radius * radius;
        gain_ = 1.0 - radius;
    }
    double step(double x)
    {
        const double y = gain_ * x - a1_ * y1_ - a2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a1_, a2_, gain_, y1_ = 0.0, y2_ = 0.0;
};

std::vector<float> sideBySide(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> frames;
    for (std::size_t i = 0; i < left.size(); ++i)
        frames.insert(frames.end(), {left[i], right[i]});
    return frames;
}

}  // namespace

std::vector<DemoMaterial> DemoMaterial::all(double sampleRate)
{
    const std::vector<float> kick = kickDrum(sampleRate), bass = sawtoothBass(sampleRate),
                             voice = vocalPulses(sampleRate);
    // The three sounds share this length, so indexing them by the size of the mix stays in range.
    // Their peaks could add up to about 2.12, hence the second scaling.
    std::vector<double> mix(lengthAt(sampleRate), 0.0);
    for (const std::vector<float>* sound : {&kick, &bass, &voice})
        for (std::size_t i = 0; i < mix.size(); ++i)
            mix[i] += (*sound)[i];
    const std::vector<float> mixed = normalised(mix);
    return {
        {"kick", "kick drum, four on the floor at 120 BPM", sideBySide(kick, kick), "", ""},
        {"bass", "sawtooth bass line, 41 to 110 Hz", sideBySide(bass, bass), "", ""},
        {"voice", "vocal-like pulse train, 'ah' formants, 110 to 165 Hz", sideBySide(voice, voice),
         "", ""},
        {"mix", "the three together", sideBySide(mixed, mixed), "", ""},
        {"split", "the kick on the left, the voice on the right", sideBySide(kick, voice), "kick",
         "voice"},
    };
}

// A falling sine sweep with a fast decay and a short click, on every beat.
std::vector<float> DemoMaterial::kickDrum(double sampleRate)
{
    std::vector<double> signal(lengthAt(sampleRate), 0.0);
    const auto beat = static_cast<std::size_t>(0.5 * sampleRate);
    for (std::size_t start = 0; start < signal.size(); start += beat) {
        double phase = 0.0;
        for (std::size_t n = 0; n < beat && start + n < signal.size(); ++n) {
            const double t = static_cast<double>(n) / sampleRate;
            const double frequency = 45.0 + 110.0 * std::exp(-t / 0.03);
            // The frequency falls from 155 Hz towards 45 Hz, so the phase is summed step by step;
            // multiplying the current frequency by t would sweep through other pitches.
            phase += kTwoPi * frequency / sampleRate;
            const double body = std::sin(phase) * std::exp(-t / 0.18);
            const double click = std::exp(-t / 0.002) * std::sin(kTwoPi * 1800.0 * t);
            signal[start + n] = body + 0.3 * click;
        }
    }
    return normalised(signal);
}

// Eighth notes of a band-limited sawtooth (every harmonic below Nyquist).
std::vector<float> DemoMaterial::sawtoothBass(double sampleRate)
{
    constexpr double notes[] = {41.20, 41.20, 55.00, 41.20, 61.74, 55.00, 73.42, 110.0};
    std::vector<double> signal(lengthAt(sampleRate), 0.0);
    const auto step = static_cast<std::size_t>(0.25 * sampleRate);
    for (std::size_t note = 0; note * step < signal.size(); ++note) {
        const double f0 = notes[note % std::size(notes)];
        // At 44100 Hz, 22050 / 110 = 200.45 gives 200 harmonics; the next, at 22110 Hz, would
        // alias.
        const auto harmonics = static_cast<int>(sampleRate / 2.0 / f0);
        for (std::size_t n = 0; n < step && note * step + n < signal.size(); ++n) {
            const double t = static_cast<double>(n) / sampleRate;
            double saw = 0.0;
            for (int k = 1; k <= harmonics; ++k)
                saw += std::sin(kTwoPi * k * f0 * t) / k;
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t / 0.35);
            signal[note * step + n] = saw * envelope;
        }
    }
    return normalised(signal);
}

// Glottal-like pulses with a slow vibrato, through three vowel formants.
std::vector<float> DemoMaterial::vocalPulses(double sampleRate)
{
    std::vector<double> signal(lengthAt(sampleRate), 0.0);
    Resonator formants[] = {
        {700.0, 110.0, sampleRate}, {1220.0, 120.0, sampleRate}, {2600.0, 160.0, sampleRate}};
    constexpr double weights[] = {1.0, 0.6, 0.3};
    double phase = 0.0;
    for (std::size_t n = 0; n < signal.size(); ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        const double pitch = (t < 1.0 ? 110.0 : 165.0) * (1.0 + 0.01 * std::sin(kTwoPi * 5.5 * t));
        phase += pitch / sampleRate;
        double pulse = 0.0;
        if (phase >= 1.0) {
            // Keeping the part above 1 holds the average pitch: 110 Hz at 44100 Hz needs about
            // 400.9 samples a pulse, and a reset to 0 would stretch each period to whole samples.
            phase -= 1.0;
            pulse = 1.0;
        }
        double voice = 0.0;
        for (int f = 0; f < 3; ++f)
            voice += weights[f] * formants[f].step(pulse);
        const double phrase = std::fmod(t, 1.0);
        // Each one-second phrase rises over 50 ms and falls from 0.90 s to 0.95 s. After that the
        // product is negative and is clamped to silence below, so the pitch jump at 1 s happens
        // where the output is zero.
        const double envelope =
            std::min(1.0, phrase / 0.05) * std::min(1.0, (0.95 - phrase) / 0.05);
        signal[n] = voice * std::max(0.0, envelope);
    }
    return normalised(signal);
}

}  // namespace ombrel::tool
