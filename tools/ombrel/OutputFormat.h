#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrel::tool {

enum class SampleFormat { Float, Pcm16, Pcm24 };

// `float`, `pcm16` or `pcm24`; anything else is an error.
SampleFormat parseSampleFormat(const std::string& text);

// Whether `path` ends in `extension` (".svg", in lower case), in any case.
bool hasExtension(const std::string& path, const std::string& extension);

// The libsndfile format for writing `frames` frames (a length not known
// ahead is nullopt) to `path`: the container from the file name's
// extension; the sample format requested, or else the input's where the
// container holds it (32-bit float for any floating-point input), or else
// the best the container holds. A `.wav` file too long for WAV's 32-bit
// sizes, or of a length not known ahead, is RF64. An error, before any work,
// if the file cannot hold that many frames.
int outputFormat(const std::string& path, std::optional<SampleFormat> requested, int inputFormat,
                 int channels, int sampleRate, std::optional<std::int64_t> frames);

// Why `format`, chosen for `path` without --format, has other samples than
// the input's: the container cannot hold those. Empty where the samples are
// the input's, and for a lossy container, whose name says what it holds.
std::string sampleFormatChange(const std::string& path, int inputFormat, int format);

// The most frames of `channels` channels that a file of `format` holds
// before a size in its header wraps or its readers lose the end.
std::int64_t maximumFrames(int format, int channels);

// An error unless a file of `format` holds `frames` frames.
void checkLength(const std::string& path, int format, int channels, std::int64_t frames);

// What a file of `format` keeps of samples beyond full scale.
enum class BeyondFullScale {
    Kept,                // floating point
    Clipped,             // whole numbers: saturated at full scale
    ClippedWhenDecoded,  // lossy: the encoder takes them, a decoder to whole numbers clips
};
BeyondFullScale beyondFullScale(int format);

}  // namespace ombrel::tool
