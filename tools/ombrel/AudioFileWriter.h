#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ombrel/AtomicFile.h"

namespace ombrel::tool {

// A file written with libsndfile from interleaved float frames. It appears
// under its name only at `commit()`; an abandoned writer leaves nothing.
// Formats that cannot hold samples beyond full scale saturate them, and
// count them; writing more frames than the format holds is an error.
class AudioFileWriter {
public:
    AudioFileWriter(const std::string& path, int format, int channels, int sampleRate);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, std::int64_t frames);
    void commit();

    // The samples beyond full scale (NaN among them) that the format
    // clipped, or that its decoders will, and the largest of their magnitudes.
    std::int64_t clippedSamples() const { return clipped_; }
    float clippedPeak() const { return clippedPeak_; }

private:
    std::string path_;
    int format_;
    int channels_;
    std::int64_t maximumFrames_;
    std::int64_t frames_ = 0;
    AtomicFile file_;
    SNDFILE* sound_ = nullptr;
    bool counts_;
    bool saturates_;
    std::vector<float> saturated_;
    std::int64_t clipped_ = 0;
    float clippedPeak_ = 0.0f;
};

}  // namespace ombrel::tool
