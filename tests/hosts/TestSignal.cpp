// Writes the stereo test signal the host tests feed through a host:
// 0.2 s of silence, 0.8 s of noise with full float detail that fades by
// 80 dB, then silence to the end (at least 1.5 s, so the effect rings out).
// With LEFT and RIGHT it also writes each channel as a mono file.
//
//   ombrel_test_signal RATE FRAMES STEREO.wav [LEFT.wav RIGHT.wav]

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

bool writeFloatWav(const char* path, int rate, int channels, const std::vector<float>& interleaved)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "ombrel_test_signal: cannot write %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const bool complete = sf_writef_float(file, interleaved.data(), frames) == frames;
    sf_close(file);
    if (!complete)
        std::fprintf(stderr, "ombrel_test_signal: short write to %s\n", path);
    return complete;
}

// True when x is not a multiple of 2^-23, so a trip through 24-bit integer
// samples would change it.
bool finerThan24Bit(float x) { return std::ldexp(x, 23) != std::trunc(std::ldexp(x, 23)); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: ombrel_test_signal RATE FRAMES STEREO.wav [LEFT.wav RIGHT.wav]\n");
        return 2;
    }
    const int rate = std::atoi(argv[1]);
    const long frames = std::atol(argv[2]);
    const long soundStart = rate / 5;
    const long soundFrames = rate * 4 / 5;
    const long minimumFrames = soundStart + soundFrames + rate * 3 / 2;
    if (rate < 8000 || frames < minimumFrames) {
        std::fprintf(stderr, "ombrel_test_signal: need a rate of 8000 Hz or more and at least %ld frames, got %s and %s\n",
                     minimumFrames, argv[1], argv[2]);
        return 2;
    }

    std::mt19937 random(4);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<float> stereo(2 * frames, 0.0f);
    std::vector<float> channel[2] = {std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    long fineSamples = 0;
    for (long i = 0; i < soundFrames; ++i) {
        const double envelope = std::pow(10.0, -4.0 * i / soundFrames);
        for (int c = 0; c < 2; ++c) {
            const float x = static_cast<float>(envelope * noise(random));
            stereo[2 * (soundStart + i) + c] = x;
            channel[c][soundStart + i] = x;
            fineSamples += finerThan24Bit(x);
        }
    }

    if (!writeFloatWav(argv[3], rate, 2, stereo))
        return 1;
    if (argc == 6 && !(writeFloatWav(argv[4], rate, 1, channel[0]) && writeFloatWav(argv[5], rate, 1, channel[1])))
        return 1;
    std::printf("test signal: %ld frames at %d Hz, sound in frames %ld-%ld, %ld of %ld sound samples finer than 24-bit\n",
                frames, rate, soundStart, soundStart + soundFrames - 1, fineSamples, 2 * soundFrames);
    return 0;
}
