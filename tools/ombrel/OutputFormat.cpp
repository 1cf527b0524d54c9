#include "tools/ombrel/OutputFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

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

const char* nameOf(SampleFormat format)
{
    switch (format) {
    case SampleFormat::Pcm16: return "pcm16";
    case SampleFormat::Pcm24: return "pcm24";
    case SampleFormat::Float: break;
    }
    return "float";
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

bool isIntegerFormat(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return true;
    default: return false;
    }
}

}  // namespace ombrel::tool
