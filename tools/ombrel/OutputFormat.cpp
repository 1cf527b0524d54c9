#include "tools/ombrel/OutputFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int containerFor(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        throw ToolError("cannot tell the file format of " + path + " without an extension");
    const std::string extension = lowerCase(path.substr(dot + 1));
    if (extension == "aif")
        return SF_FORMAT_AIFF;
    if (extension == "ogg" || extension == "opus")
        return SF_FORMAT_OGG;
    if (extension == "mp3")
        return SF_FORMAT_MPEG;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        if (info.extension && lowerCase(info.extension) == extension)
            return info.format & SF_FORMAT_TYPEMASK;
    }
    throw ToolError("libsndfile cannot write ." + extension + " files (" + path + ")");
}

bool writable(int format, int channels, int sampleRate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) == SF_TRUE;
}

int subtypeOf(SampleFormat format)
{
    switch (format) {
    case SampleFormat::Pcm16: return SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24: return SF_FORMAT_PCM_24;
    case SampleFormat::Float: break;
    }
    return SF_FORMAT_FLOAT;
}

// How long a file each container holds, by the widths of the sizes and
// counts its header keeps, as libsndfile writes it: each was written past
// 2 and 4 GiB (SDS past 2^21 frames) and read back, but for FLAC, Ogg and
// MPEG. Sizes of bytes leave room for the header.
constexpr std::int64_t kAny = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kHeaderRoom = 1 << 16;
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

struct ContainerLimit {
    int container;
    std::int64_t bytes;  // of samples
    std::int64_t frames;
};

constexpr ContainerLimit kContainerLimits[] = {
    // 32-bit chunk sizes: beyond them the size wraps and readers lose the end.
    {SF_FORMAT_WAV, (1ll << 32) - kHeaderRoom, kAny},
    {SF_FORMAT_WAVEX, (1ll << 32) - kHeaderRoom, kAny},
    {SF_FORMAT_AIFF, (1ll << 32) - kHeaderRoom, kAny},
    {SF_FORMAT_SVX, (1ll << 32) - kHeaderRoom, kAny},
    {SF_FORMAT_MAT5, (1ll << 32) - kHeaderRoom, kAny},
    {SF_FORMAT_WVE, (1ll << 32) - kHeaderRoom, kAny},
    {SF_FORMAT_XI, (1ll << 32) - kHeaderRoom, kAny},
    // libsndfile cannot open an HTK file of 2 GiB or more of samples.
    {SF_FORMAT_HTK, (1ll << 31) - kHeaderRoom, kAny},
    // One block of samples, whose size has 24 bits.
    {SF_FORMAT_VOC, (1ll << 24) - kHeaderRoom, kAny},
    // Counts of frames: 32-bit, 21-bit (three 7-bit bytes) and FLAC's 36-bit one.
    {SF_FORMAT_MAT4, kAny, kInt32Max},
    {SF_FORMAT_AVR, kAny, kInt32Max},
    {SF_FORMAT_MPC2K, kAny, kInt32Max},
    {SF_FORMAT_SDS, kAny, (1ll << 21) - 1},
    {SF_FORMAT_FLAC, kAny, (1ll << 36) - 1},
    // 64-bit sizes (RF64, W64, CAF), an "unknown size" that means to the end
    // of the file (AU, past 4 GiB), no size at all (PAF, PVF, SD2, IRCAM,
    // headerless), or streams (Ogg, MPEG).
    {SF_FORMAT_RF64, kAny, kAny},
    {SF_FORMAT_W64, kAny, kAny},
    {SF_FORMAT_CAF, kAny, kAny},
    {SF_FORMAT_AU, kAny, kAny},
    {SF_FORMAT_PAF, kAny, kAny},
    {SF_FORMAT_PVF, kAny, kAny},
    {SF_FORMAT_SD2, kAny, kAny},
    {SF_FORMAT_IRCAM, kAny, kAny},
    {SF_FORMAT_RAW, kAny, kAny},
    {SF_FORMAT_OGG, kAny, kAny},
    {SF_FORMAT_MPEG, kAny, kAny},
};

// The bytes a sample takes at most; codecs of fewer bits than 8 count one.
std::int64_t sampleBytes(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_DPCM_16:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16: return 2;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32: return 1;
    default: return 4;  // codecs of varying size: no more than the 32 bits they take in
    }
}

std::string containerName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "this format";
    return info.name;
}

const char* nameOf(SampleFormat format)
{
    switch (format) {
    case SampleFormat::Pcm16: return "pcm16";
    case SampleFormat::Pcm24: return "pcm24";
    case SampleFormat::Float: break;
    }
    return "float";
}

// The format before its length is weighed.
int chosenFormat(const std::string& path, std::optional<SampleFormat> requested, int inputFormat,
                 int channels, int sampleRate)
{
    const int container = containerFor(path);
    if (requested) {
        const int format = container | subtypeOf(*requested);
        if (!writable(format, channels, sampleRate))
            throw ToolError("libsndfile cannot write " + std::string(nameOf(*requested)) +
                            " samples to " + path);
        return format;
    }
    int inputSubtype = inputFormat & SF_FORMAT_SUBMASK;
    if (inputSubtype == SF_FORMAT_DOUBLE)
        inputSubtype = SF_FORMAT_FLOAT;
    if (lowerCase(path).ends_with(".opus"))
        inputSubtype = SF_FORMAT_OPUS;
    for (int subtype :
         {inputSubtype, int{SF_FORMAT_FLOAT}, int{SF_FORMAT_PCM_24}, int{SF_FORMAT_PCM_16},
          int{SF_FORMAT_VORBIS}, int{SF_FORMAT_MPEG_LAYER_III}})
        if (subtype && writable(container | subtype, channels, sampleRate))
            return container | subtype;
    throw ToolError("libsndfile cannot write " + std::to_string(channels) + " channels at " +
                    std::to_string(sampleRate) + " Hz to " + path);
}

}  // namespace

SampleFormat parseSampleFormat(const std::string& text)
{
    if (text == "float")
        return SampleFormat::Float;
    if (text == "pcm16")
        return SampleFormat::Pcm16;
    if (text == "pcm24")
        return SampleFormat::Pcm24;
    throw ToolError("--format: '" + text + "' is not float, pcm16 or pcm24");
}

int outputFormat(const std::string& path, std::optional<SampleFormat> requested, int inputFormat,
                 int channels, int sampleRate, std::optional<std::int64_t> frames)
{
    int format = chosenFormat(path, requested, inputFormat, channels, sampleRate);
    const int rf64 = SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
        (!frames || *frames > maximumFrames(format, channels)) &&
        writable(rf64, channels, sampleRate))
        format = rf64;
    if (frames)
        checkLength(path, format, channels, *frames);
    return format;
}

std::int64_t maximumFrames(int format, int channels)
{
    // A container libsndfile may add later is held to 32-bit sizes.
    ContainerLimit limit{0, (1ll << 32) - kHeaderRoom, kAny};
    for (const ContainerLimit& known : kContainerLimits)
        if (known.container == (format & SF_FORMAT_TYPEMASK))
            limit = known;
    if (limit.bytes == kAny)
        return limit.frames;
    return std::min(limit.frames, limit.bytes / (sampleBytes(format) * std::max(channels, 1)));
}

void checkLength(const std::string& path, int format, int channels, std::int64_t frames)
{
    const std::int64_t maximum = maximumFrames(format, channels);
    if (frames > maximum)
        throw ToolError(path + " cannot hold " + std::to_string(frames) + " frames: " +
                        containerName(format) + " holds at most " + std::to_string(maximum) +
                        " of them; .w64, .caf and .wav files (of float, pcm16 or pcm24) "
                        "hold any length");
}

BeyondFullScale beyondFullScale(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return BeyondFullScale::Kept;
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III: return BeyondFullScale::ClippedWhenDecoded;
    default: return BeyondFullScale::Clipped;
    }
}

}  // namespace ombrel::tool
