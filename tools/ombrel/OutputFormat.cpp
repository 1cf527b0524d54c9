#include "tools/ombrel/OutputFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "tools/ombrel/Counted.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// libsndfile's list of containers (SFC_GET_FORMAT_MAJOR_COUNT and
// SFC_GET_FORMAT_MAJOR) or of sample formats (the SUBTYPE pair), in its order.
std::vector<SF_FORMAT_INFO> formatList(int countCommand, int entryCommand)
{
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    std::vector<SF_FORMAT_INFO> list(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO& info = list[static_cast<std::size_t>(i)];
        info.format = i;
        sf_command(nullptr, entryCommand, &info, sizeof info);
    }
    return list;
}

// Extensions beyond the one libsndfile gives each container: the short
// .aif, Ogg's and MP3's usual ones, and one that names each of the two MAT
// versions (both are .mat to libsndfile, which takes that for MAT4) and IRCAM.
struct Extension {
    const char* name;
    int container;
};
constexpr Extension kMoreExtensions[] = {
    {"aif", SF_FORMAT_AIFF}, {"ogg", SF_FORMAT_OGG},   {"opus", SF_FORMAT_OGG},
    {"mp3", SF_FORMAT_MPEG}, {"mat4", SF_FORMAT_MAT4}, {"mat5", SF_FORMAT_MAT5},
    {"ircam", SF_FORMAT_IRCAM},
};

int containerByExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        throw ToolError("cannot tell the file format of " + path + " without an extension");
    const std::string extension = lowerCase(path.substr(dot + 1));
    // The library at run time may be older than the headers, and lack a
    // container they name (libsndfile before 1.1 has no MPEG).
    const std::vector<SF_FORMAT_INFO> containers = formatList(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR);
    for (const Extension& more : kMoreExtensions)
        if (extension == more.name)
            for (const SF_FORMAT_INFO& info : containers)
                if ((info.format & SF_FORMAT_TYPEMASK) == more.container)
                    return more.container;
    for (const SF_FORMAT_INFO& info : containers)
        if (info.extension && lowerCase(info.extension) == extension)
            return info.format & SF_FORMAT_TYPEMASK;
    throw ToolError(std::string(sf_version_string()) + " cannot write ." + extension + " files (" + path + ")");
}

int containerFor(const std::string& path)
{
    const int container = containerByExtension(path);
    // libsndfile writes an SD2 file's header into a second file beside it,
    // its resource fork, and only for a file it opens by name.
    if (container == SF_FORMAT_SD2)
        throw ToolError("cannot write " + path +
                        ": an SD2 file keeps its header in a second file beside it, and ombrel writes a single file");
    return container;
}

// sf_format_check passes some pairs that sf_open then refuses (MPEG Layer
// III in WAV), so a format counts as writable only once libsndfile has
// opened a writer of it, here into a sink that keeps nothing.
bool writable(int format, int channels, int sampleRate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (sf_format_check(&info) != SF_TRUE)
        return false;
    struct Sink {
        sf_count_t position = 0, length = 0;
    } sink;
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) { return static_cast<Sink*>(user)->length; };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        Sink& s = *static_cast<Sink*>(user);
        s.position = offset + (whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.length : 0);
        return s.position;
    };
    io.read = [](void*, sf_count_t, void*) { return sf_count_t{0}; };
    io.write = [](const void*, sf_count_t count, void* user) {
        Sink& s = *static_cast<Sink*>(user);
        s.position += count;
        s.length = std::max(s.length, s.position);
        return count;
    };
    io.tell = [](void* user) { return static_cast<Sink*>(user)->position; };
    SNDFILE* probe = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!probe)
        return false;
    sf_close(probe);
    return true;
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

std::string subtypeName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_SUBMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "samples of code " + std::to_string(info.format);
    return info.name;
}

// The input's sample format, as the output would keep it: 32-bit float for
// 64-bit, whose extra bits the module's 32-bit output has not.
int keptSubtype(int inputFormat)
{
    const int subtype = inputFormat & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_DOUBLE ? SF_FORMAT_FLOAT : subtype;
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
    // An .opus file is Opus or nothing: Vorbis would do in the same container.
    if (hasExtension(path, ".opus")) {
        if (!writable(SF_FORMAT_OGG | SF_FORMAT_OPUS, channels, sampleRate))
            throw ToolError("cannot write " + path + ": Opus is written at 8, 12, 16, 24 and " +
                            "48 kHz only, not at " + std::to_string(sampleRate) +
                            " Hz; .ogg is Vorbis at any rate");
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    }
    const int inputSubtype = keptSubtype(inputFormat);
    for (int subtype :
         {inputSubtype, int{SF_FORMAT_FLOAT}, int{SF_FORMAT_PCM_24}, int{SF_FORMAT_PCM_16},
          int{SF_FORMAT_VORBIS}, int{SF_FORMAT_MPEG_LAYER_III}})
        if (subtype && writable(container | subtype, channels, sampleRate))
            return container | subtype;
    // Else the first libsndfile lists that the container holds: A-law for
    // WVE, DPCM for XI.
    for (const SF_FORMAT_INFO& info :
         formatList(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE))
        if (writable(container | info.format, channels, sampleRate))
            return container | info.format;
    throw ToolError("libsndfile cannot write " + counted(channels, "channel") + " at " +
                    std::to_string(sampleRate) + " Hz to " + path);
}

}  // namespace

bool hasExtension(const std::string& path, const std::string& extension)
{
    return lowerCase(path).ends_with(extension);
}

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

std::string sampleFormatChange(const std::string& path, int inputFormat, int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == keptSubtype(inputFormat) ||
        beyondFullScale(format) == BeyondFullScale::ClippedWhenDecoded)
        return "";
    return path + " is " + subtypeName(format) + ": " + containerName(format) +
           " cannot hold the input's " + subtypeName(inputFormat);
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
