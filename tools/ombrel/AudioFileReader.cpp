/*
 * Opens a sound file through libsndfile and hands out its frames as interleaved floats, turning
 * failures into ToolError. The constructor either leaves an open handle with at least one channel
 * and a positive sample rate, or throws.
 */
#include "tools/ombrel/AudioFileReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

AudioFileReader::AudioFileReader(const std::string& path) : path_(path)
{
    struct stat status { };
    // Asked first so that a missing or unreadable file is reported with the system's own reason.
    if (stat(path.c_str(), &status) != 0 || access(path.c_str(), R_OK) != 0)
        throw ToolError("cannot read " + path + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw ToolError("cannot read " + path + ": it is a folder");
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_)
        throw ToolError("cannot read " + path + ": " + sf_strerror(nullptr));
    if (info_.channels < 1 || info_.samplerate < 1) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        sf_close(file_);
        throw ToolError("cannot read " + path + ": no channels or no sample rate");
    }
}

AudioFileReader::~AudioFileReader()
{
    sf_close(file_);
}

std::int64_t AudioFileReader::read(float* interleaved, std::int64_t frames)
{
    // Reads on after a short count, so that only the last read is short.
    std::int64_t done = 0;
    while (done < frames) {
        const sf_count_t count =
            sf_readf_float(file_, interleaved + done * info_.channels, frames - done);
        // A short count alone may just be the end of the file; the handle's error state tells the
        // two apart.
        if (count < frames - done && sf_error(file_) != SF_ERR_NO_ERROR)
            throw ToolError("cannot read " + path_ + ": " + sf_strerror(file_));
        if (count <= 0)
            break;
        done += count;
    }
    return done;
}

}  // namespace ombrel::tool
