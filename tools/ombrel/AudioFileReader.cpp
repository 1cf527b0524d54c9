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
    if (stat(path.c_str(), &status) != 0 || access(path.c_str(), R_OK) != 0)
        throw ToolError("cannot read " + path + ": " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw ToolError("cannot read " + path + ": it is a folder");
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_)
        throw ToolError("cannot read " + path + ": " + sf_strerror(nullptr));
    if (info_.channels < 1 || info_.samplerate < 1) {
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
    const sf_count_t count = sf_readf_float(file_, interleaved, frames);
    if (count < frames && sf_error(file_) != SF_ERR_NO_ERROR)
        throw ToolError("cannot read " + path_ + ": " + sf_strerror(file_));
    return count;
}

}  // namespace ombrel::tool
