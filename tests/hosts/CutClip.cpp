// Finds a clip in a capture of a host's output and writes that stretch of
// the capture, as long as the clip, for a bit-exact comparison: the clip's
// first frame with sound is matched with the capture's first frame with
// sound, and outside the clip the capture must be silent (every sample 0.0
// or -0.0), so that a capture that holds more than the clip fails.
//
//   ombrel_cut_clip CLIP.wav CAPTURE.wav OUT.wav
//
// All three are 32-bit float WAV files with the same channels and rate.
// Exits 0 when OUT.wav was written, 1 when the clip is not in the capture,
// 2 on a usage or file error.

#include <sndfile.h>

#include <cstdio>
#include <vector>

#include "FloatWav.h"

namespace {

bool writeFloatWav(const char* path, const SF_INFO& like, const float* samples, sf_count_t frames)
{
    SF_INFO info{};
    info.samplerate = like.samplerate;
    info.channels = like.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "ombrel_cut_clip: cannot write %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    const bool complete = sf_writef_float(file, samples, frames) == frames;
    sf_close(file);
    if (!complete) {
        std::fprintf(stderr, "ombrel_cut_clip: short write to %s\n", path);
        std::remove(path);
    }
    return complete;
}

// The index of the first sample that is neither 0.0 nor -0.0, or the size.
std::size_t firstSound(const std::vector<float>& samples)
{
    std::size_t i = 0;
    while (i < samples.size() && samples[i] == 0.0f)
        ++i;
    return i;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ombrel_cut_clip CLIP.wav CAPTURE.wav OUT.wav\n");
        return 2;
    }
    FloatWav clip, capture;
    if (!readFloatWav("ombrel_cut_clip", argv[1], clip) || !readFloatWav("ombrel_cut_clip", argv[2], capture))
        return 2;
    const long long channels = clip.info.channels;
    if (capture.info.channels != channels || capture.info.samplerate != clip.info.samplerate) {
        std::fprintf(stderr, "ombrel_cut_clip: %s has %d channels at %d Hz, %s has %d at %d Hz\n", argv[1],
                     clip.info.channels, clip.info.samplerate, argv[2], capture.info.channels,
                     capture.info.samplerate);
        return 1;
    }
    const long long clipSound = static_cast<long long>(firstSound(clip.samples)) / channels;
    const long long captureSound = static_cast<long long>(firstSound(capture.samples)) / channels;
    if (clipSound == clip.info.frames) {
        std::fprintf(stderr, "ombrel_cut_clip: %s is silent; nothing to find\n", argv[1]);
        return 2;
    }
    if (captureSound == capture.info.frames) {
        std::fprintf(stderr, "ombrel_cut_clip: %s is silent\n", argv[2]);
        return 1;
    }
    const long long start = captureSound - clipSound;
    const long long end = start + clip.info.frames;
    if (start < 0 || end > capture.info.frames) {
        std::fprintf(stderr, "ombrel_cut_clip: the clip would lie in frames %lld to %lld of %s, which has %lld\n", start,
                     end - 1, argv[2], static_cast<long long>(capture.info.frames));
        return 1;
    }
    for (std::size_t i = static_cast<std::size_t>(end * channels); i < capture.samples.size(); ++i) {
        if (capture.samples[i] != 0.0f) {
            std::fprintf(stderr, "ombrel_cut_clip: %s has sound after the clip (frames %lld to %lld), at frame %lld\n",
                         argv[2], start, end - 1, static_cast<long long>(i) / channels);
            return 1;
        }
    }
    if (!writeFloatWav(argv[3], capture.info, capture.samples.data() + start * channels, clip.info.frames))
        return 2;
    std::printf("the clip is frames %lld to %lld of the capture's %lld\n", start, end - 1,
                static_cast<long long>(capture.info.frames));
    return 0;
}
