#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "tools/ombrel/AtomicFile.h"

namespace ombrel::tool {

// A file written with libsndfile from interleaved float frames. It appears
// under its name only at `commit()`; an abandoned writer leaves nothing.
// Integer formats saturate at full scale and count the samples beyond it.
class AudioFileWriter {
public:
    AudioFileWriter(const std::string& path, int format, int channels, int sampleRate);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* interleaved, std::int64_t frames);
    void commit();

    bool clips() const { return clips_; }
    std::int64_t clippedSamples() const { return clipped_; }

private:
    std::string path_;
    int channels_;
    AtomicFile file_;
    SNDFILE* sound_ = nullptr;
    bool clips_;
    std::int64_t clipped_ = 0;
};

}  // namespace ombrel::tool
