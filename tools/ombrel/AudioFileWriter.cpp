#include "tools/ombrel/AudioFileWriter.h"

#include <algorithm>
#include <cmath>

#include "tools/ombrel/OutputFormat.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

// libsndfile saturates PCM (FLAC and ALAC among it) when asked to; its other
// codecs of whole numbers (u-law, A-law, the ADPCMs, DWVW, DPCM ...) wrap
// what is beyond full scale round to the other sign.
bool libsndfileSaturates(int format)
{
    // The mask keeps the codec alone, so PCM_16 is recognised in any container.
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32: return true;
    default: return false;
    }
}

}  // namespace

AudioFileWriter::AudioFileWriter(const std::string& path, int format, int channels, int sampleRate)
    : path_(path),
      format_(format),
      channels_(channels),
      maximumFrames_(maximumFrames(format, channels)),
      file_(path),
      counts_(beyondFullScale(format) != BeyondFullScale::Kept),
      saturates_(beyondFullScale(format) == BeyondFullScale::Clipped &&
                 !libsndfileSaturates(format))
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
    if (beyondFullScale(format) == BeyondFullScale::Clipped && !saturates_)
        sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // A .wav file made RF64 for its length that stays within 4 GiB after all
    // is written as a WAV file; a file named .rf64 stays RF64.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && !hasExtension(path, ".rf64"))
        sf_command(sound_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter()
{
    // This body runs before file_ is destroyed, so the encoder is closed before an uncommitted
    // temporary file is removed.
    if (sound_)
        sf_close(sound_);
}

void AudioFileWriter::write(const float* interleaved, std::int64_t frames)
{
    if (frames > maximumFrames_ - frames_)
        checkLength(path_, format_, channels_, frames_ + frames);
    const auto samples = static_cast<std::size_t>(frames * channels_);
    // The negated test also catches NaN, which fails both comparisons; fmax then ignores the NaN
    // and keeps the peak so far. Exactly -1 and 1 are within range.
    if (counts_)
        for (std::size_t i = 0; i < samples; ++i)
            if (!(interleaved[i] >= -1.0f && interleaved[i] <= 1.0f)) {
                ++clipped_;
                clippedPeak_ = std::fmax(clippedPeak_, std::fabs(interleaved[i]));
            }
    if (saturates_) {
        // The caller's samples are const, so clipping works on a copy whose storage is reused from
        // call to call.
        saturated_.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            const float x = interleaved[i];
            // 1.5 becomes 1 and NaN becomes silence, since clamp would let a NaN through.
            saturated_[i] = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
        }
        interleaved = saturated_.data();
    }
    if (sf_writef_float(sound_, interleaved, frames) != frames)
        throw ToolError("cannot write " + path_ + ": " + sf_strerror(sound_));
    frames_ += frames;
}

void AudioFileWriter::commit()
{
    const int status = sf_close(sound_);
    // Cleared before the check, so that a throw does not make the destructor close the handle a
    // second time.
    sound_ = nullptr;
    if (status != 0)
        throw ToolError("cannot write " + path_ + ": " + sf_error_number(status));
    // sf_close has completed the header and closed the descriptor, so what is left is the rename.
    file_.commit();
}

}  // namespace ombrel::tool
