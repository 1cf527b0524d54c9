// The tool's choice of output format against the length it is to write: RF64
// for a WAV file past 4 GiB, and a refusal, before any work, where the file
// cannot hold the length; and the writer's own check, for inputs whose
// length is not known ahead.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <optional>

#include "tests/ToolHarness.h"
#include "tools/ombrel/AudioFileWriter.h"
#include "tools/ombrel/OutputFormat.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {
namespace {

constexpr int kFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kImaAdpcm = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
constexpr std::int64_t k4GiB = 1ll << 32;

TEST(OutputFormat, LengthChoosesRf64OrIsRefused)
{
    const struct {
        const char* path;
        int input;
        int channels;
        std::optional<std::int64_t> frames;
        int format;  // 0: refused
    } cases[] = {
        // WAV within 32-bit sizes, RF64 past them and for a length not known.
        {"o.wav", kFloat, 2, 1000, kFloat},
        {"o.wav", kFloat, 2, k4GiB / 8 - 8192, kFloat},
        {"o.wav", kFloat, 2, k4GiB / 8, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"o.wav", kFloat, 2, std::nullopt, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"o.wav", kPcm16, 1, k4GiB / 2, SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
        // A WAV codec that RF64 has not keeps WAV's limit.
        {"o.wav", kImaAdpcm, 1, 1000, kImaAdpcm},
        {"o.wav", kImaAdpcm, 1, k4GiB, 0},
        // AIFF and the others of 32-bit sizes, by bytes of samples.
        {"o.aiff", kFloat, 2, k4GiB / 8 - 8192, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"o.aif", kFloat, 2, k4GiB / 8, 0},
        {"o.aiff", kPcm16, 2, k4GiB / 8, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"o.aiff", kPcm16, 2, k4GiB / 4, 0},
        {"o.iff", kPcm16, 1, k4GiB / 2, 0},
        {"o.mat", kFloat, 2, (1ll << 31) - 1, SF_FORMAT_MAT4 | SF_FORMAT_FLOAT},  // counts frames
        {"o.mat", kFloat, 2, 1ll << 31, 0},
        {"o.htk", kPcm16, 1, (1ll << 30) - 65536, SF_FORMAT_HTK | SF_FORMAT_PCM_16},
        {"o.htk", kPcm16, 1, 1ll << 30, 0},
        {"o.voc", kPcm16, 2, 4000000, SF_FORMAT_VOC | SF_FORMAT_PCM_16},
        {"o.voc", kPcm16, 2, 4200000, 0},
        {"o.sds", kPcm16, 1, (1 << 21) - 1, SF_FORMAT_SDS | SF_FORMAT_PCM_16},
        {"o.sds", kPcm16, 1, 1 << 21, 0},
        {"o.sds", kPcm16, 1, std::nullopt, SF_FORMAT_SDS | SF_FORMAT_PCM_16},  // the writer checks
        {"o.flac", kPcm16, 2, (1ll << 36) - 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"o.flac", kPcm16, 2, 1ll << 36, 0},
        // 64-bit sizes, AU's size "to the end", streams.
        {"o.w64", kFloat, 2, 1ll << 40, SF_FORMAT_W64 | SF_FORMAT_FLOAT},
        {"o.caf", kFloat, 2, 1ll << 40, SF_FORMAT_CAF | SF_FORMAT_FLOAT},
        {"o.rf64", kFloat, 2, 1ll << 40, SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
        {"o.au", kFloat, 2, 1ll << 40, SF_FORMAT_AU | SF_FORMAT_FLOAT},
        {"o.ogg", kFloat, 2, 1ll << 40, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"o.mp3", kFloat, 2, 1ll << 40, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ", " + std::to_string(c.channels) + " channels, " +
                     (c.frames ? std::to_string(*c.frames) : "unknown") + " frames");
        if (c.format) {
            EXPECT_EQ(outputFormat(c.path, std::nullopt, c.input, c.channels, 44100, c.frames),
                      c.format);
            continue;
        }
        try {
            outputFormat(c.path, std::nullopt, c.input, c.channels, 44100, c.frames);
            ADD_FAILURE() << "not refused";
        } catch (const ToolError& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind(std::string(c.path) + " cannot hold " + std::to_string(*c.frames) +
                                     " frames: ",
                                 0),
                      0u)
                << text;
            EXPECT_EQ(text.find('\n'), std::string::npos);
        }
    }
}

// A requested sample format is weighed the same way.
TEST(OutputFormat, RequestedFormatIsWeighedByItsOwnSize)
{
    EXPECT_EQ(outputFormat("o.aiff", SampleFormat::Pcm16, kFloat, 2, 44100, k4GiB / 8),
              SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    EXPECT_THROW(outputFormat("o.aiff", SampleFormat::Float, kPcm16, 2, 44100, k4GiB / 8),
                 ToolError);
    EXPECT_EQ(outputFormat("o.wav", SampleFormat::Pcm24, kFloat, 2, 44100, k4GiB / 6),
              SF_FORMAT_RF64 | SF_FORMAT_PCM_24);
}

// An SDS file holds 2^21 - 1 frames: the write that would pass them fails,
// and the abandoned file is gone.
TEST(AudioFileWriter, RefusesTheFramesItsFormatCannotHold)
{
    const test::ScratchFolder folder;
    const std::vector<float> chunk(100000, 0.25f);
    std::int64_t written = 0;
    try {
        AudioFileWriter writer(folder / "long.sds", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 48000);
        for (; written < (1 << 22); written += 100000)
            writer.write(chunk.data(), 100000);
        ADD_FAILURE() << "wrote " << written << " frames";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.what(), (folder / "long.sds").string() + " cannot hold 2100000 frames: " +
                                    "SDS (Midi Sample Dump Standard) holds at most 2097151 of " +
                                    "them; .w64, .caf and .wav files (of float, pcm16 or pcm24) " +
                                    "hold any length");
    }
    EXPECT_EQ(written, 2000000);
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
}  // namespace ombrel::tool
