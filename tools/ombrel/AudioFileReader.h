#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace ombrel::tool {

// Any file libsndfile reads, as interleaved 32-bit float frames.
class AudioFileReader {
public:
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    int format() const { return info_.format; }
    std::int64_t frames() const { return info_.frames; }
    // What the file's header promises, more than `frames()` when the file
    // has been cut short.
    std::int64_t promisedFrames() const { return promisedFrames_; }

    // `frames` frames into `interleaved`, fewer only at the end of the file;
    // the number read.
    std::int64_t read(float* interleaved, std::int64_t frames);

private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    std::int64_t promisedFrames_ = 0;
};

}  // namespace ombrel::tool
