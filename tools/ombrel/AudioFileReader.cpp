#include "tools/ombrel/AudioFileReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <regex>
#include <sstream>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

// Bytes per sample of the encodings that have a fixed size, else 0.
int bytesPerSample(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

// libsndfile takes the length of a file cut short from what the file holds,
// and keeps what the header said only in its log of the header: a size
// larger than the file as "data : 529200 (should be 301625)" (WAV, RF64,
// AIFF's "SSND", AU's "Data Size"), and the header's own count of frames,
// where the format keeps one, as "frames : 132300". A header written for a
// stream holds a size that stands for "unknown" (0xFFFFFFFF, or SoX's
// 0x7FFFF000), and promises nothing.
std::int64_t framesTheHeaderPromises(SNDFILE* file, const SF_INFO& info)
{
    constexpr std::int64_t kUnknownSizes[] = {0xFFFFFFFF, 0x7FFFF000};
    std::string log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    const std::regex sizeLine(
        R"(^ *([A-Za-z][A-Za-z ]*?) *: *([0-9]{1,18}) \(should be ([0-9]{1,18})\))");
    const std::regex framesLine(R"(^ *[Ff]rames *: *([0-9]{1,18}) *$)");
    bool cutShort = false, streamed = false;
    std::int64_t dataBytes = 0, headerFrames = 0;
    // A named string: a temporary would take the stream constructor that
    // moves it in, which Debian 11's C++ runtime (g++ 10) does not have.
    const std::string text = log.c_str();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, sizeLine)) {
            const std::int64_t said = std::stoll(match[2]), held = std::stoll(match[3]);
            cutShort = cutShort || said > held;
            streamed = streamed || std::ranges::count(kUnknownSizes, said) > 0;
            if (said > held && (match[1] == "data" || match[1] == "Data Size"))
                dataBytes = said;
        } else if (std::regex_search(line, match, framesLine) && headerFrames == 0) {
            headerFrames = std::stoll(match[1]);
        }
    }
    std::int64_t promised = info.frames;
    if (streamed)
        return promised;
    if (cutShort && headerFrames > 0)
        promised = std::max(promised, headerFrames);
    else if (cutShort && bytesPerSample(info.format) > 0)
        promised = std::max(promised, dataBytes / (bytesPerSample(info.format) * info.channels));
    return promised;
}

}  // namespace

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
    promisedFrames_ = framesTheHeaderPromises(file_, info_);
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
