#pragma once

#include <optional>
#include <string>

namespace ombrel::tool {

enum class SampleFormat { Float, Pcm16, Pcm24 };

// `float`, `pcm16` or `pcm24`; anything else is an error.
SampleFormat parseSampleFormat(const std::string& text);

// The libsndfile format for writing `path`: the container from the file
// name's extension; the sample format requested, or else the input's where
// the container holds it (32-bit float for any floating-point input), or
// else the best the container holds.
int outputFormat(const std::string& path, std::optional<SampleFormat> requested, int inputFormat,
                 int channels, int sampleRate);

// Formats that hold whole numbers and so clip beyond full scale.
bool isIntegerFormat(int format);

}  // namespace ombrel::tool
