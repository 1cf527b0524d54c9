#include "tools/ombrel/AudioFileWriter.h"

#include "tools/ombrel/OutputFormat.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

AudioFileWriter::AudioFileWriter(const std::string& path, int format, int channels, int sampleRate)
    : path_(path), channels_(channels), file_(path), clips_(isIntegerFormat(format))
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (!sf_format_check(&info))
        throw ToolError("libsndfile cannot write this format to " + path);
    sound_ = sf_open_fd(file_.descriptor(), SFM_WRITE, &info, SF_TRUE);
    if (!sound_)
        throw ToolError("cannot write " + path + ": " + sf_strerror(nullptr));
    file_.releaseDescriptor();
    if (clips_)
        sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter()
{
    if (sound_)
        sf_close(sound_);
}

void AudioFileWriter::write(const float* interleaved, std::int64_t frames)
{
    if (clips_)
        for (std::int64_t i = 0; i < frames * channels_; ++i)
            if (!(interleaved[i] >= -1.0f && interleaved[i] <= 1.0f))
                ++clipped_;
    if (sf_writef_float(sound_, interleaved, frames) != frames)
        throw ToolError("cannot write " + path_ + ": " + sf_strerror(sound_));
}

void AudioFileWriter::commit()
{
    const int status = sf_close(sound_);
    sound_ = nullptr;
    if (status != 0)
        throw ToolError("cannot write " + path_ + ": " + sf_error_number(status));
    file_.commit();
}

}  // namespace ombrel::tool
