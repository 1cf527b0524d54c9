// The tool's choice of output format against the length it is to write: RF64
// for a WAV file past 4 GiB, and a refusal, before any work, where the file
// cannot hold the length; and the writer's own check, for inputs whose
// length is not known ahead.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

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

// The manual's table of containers: each row's name, extensions, longest
// render and channels, as the manual gives them.
struct ContainerRow {
    std::string name;
    std::vector<std::string> extensions;
    std::string longest;
    bool monoOnly;
};

std::vector<ContainerRow> manualContainerTable()
{
    std::ifstream manual(OMBREL_MANUAL);
    std::vector<ContainerRow> rows;
    bool inTable = false;
    for (std::string line; std::getline(manual, line);) {
        line.erase(0, line.find_first_not_of(' '));
        if (line == "| Container | Extensions | Longest render | Channels |") {
            inTable = true;
            continue;
        }
        if (!inTable || line.starts_with("|---"))
            continue;
        if (!line.starts_with("|"))
            break;
        std::vector<std::string> cells;
        std::istringstream cellText(line.substr(1));
        for (std::string cell; std::getline(cellText, cell, '|');)
            cells.push_back(cell.substr(1, cell.size() - 2));
        EXPECT_EQ(cells.size(), 4u) << line;
        cells.resize(4);
        ContainerRow row{cells[0], {}, cells[2], cells[3] == "mono"};
        const std::regex extension("`\\.([a-z0-9]+)`");
        for (std::sregex_iterator it(cells[1].begin(), cells[1].end(), extension), end; it != end;
             ++it)
            row.extensions.push_back((*it)[1]);
        rows.push_back(row);
    }
    return rows;
}

const std::map<std::string, int> kContainers = {
    {"WAV", SF_FORMAT_WAV},     {"RF64", SF_FORMAT_RF64},      {"W64", SF_FORMAT_W64},
    {"CAF", SF_FORMAT_CAF},     {"AIFF", SF_FORMAT_AIFF},      {"AU", SF_FORMAT_AU},
    {"FLAC", SF_FORMAT_FLAC},   {"Ogg", SF_FORMAT_OGG},        {"Opus", SF_FORMAT_OGG},
    {"MP3", SF_FORMAT_MPEG},
    {"MAT4", SF_FORMAT_MAT4},   {"MAT5", SF_FORMAT_MAT5},      {"IRCAM", SF_FORMAT_IRCAM},
    {"AVR", SF_FORMAT_AVR},     {"MPC 2000", SF_FORMAT_MPC2K}, {"PAF", SF_FORMAT_PAF},
    {"PVF", SF_FORMAT_PVF},     {"VOC", SF_FORMAT_VOC},        {"IFF", SF_FORMAT_SVX},
    {"WVE", SF_FORMAT_WVE},     {"XI", SF_FORMAT_XI},          {"HTK", SF_FORMAT_HTK},
    {"SDS", SF_FORMAT_SDS},     {"raw, no header", SF_FORMAT_RAW},
};

// Every extension in the table writes the container its row names, read
// back by libsndfile, in mono and, where the row says so, in stereo; the
// manual page names each extension too.
TEST(ContainerTable, EveryExtensionWritesTheContainerItsRowNames)
{
    const std::vector<ContainerRow> rows = manualContainerTable();
    ASSERT_EQ(rows.size(), kContainers.size());
    std::ifstream pageFile(OMBREL_MAN_PAGE_SOURCE);
    const std::string page((std::istreambuf_iterator<char>(pageFile)), {});
    const test::ScratchFolder folder;
    // At 48 kHz, which every container takes, Opus among them.
    test::writeSound(folder / "mono-in.wav", {1, 48000, kFloat, std::vector<float>(100, 0.25f)});
    test::writeSound(folder / "stereo-in.wav", {2, 48000, kFloat, std::vector<float>(200, 0.25f)});
    for (const ContainerRow& row : rows) {
        ASSERT_TRUE(kContainers.count(row.name)) << row.name;
        EXPECT_FALSE(row.extensions.empty()) << row.name;
        for (const std::string& extension : row.extensions) {
            SCOPED_TRACE(row.name + " ." + extension);
            EXPECT_NE(page.find("_." + extension + "_"), std::string::npos);
            for (const char* input : {"mono", "stereo"}) {
                const std::string out = folder / (std::string(input) + "." + extension);
                const test::ToolRun run =
                    test::runOmbrel({"render", folder / (std::string(input) + "-in.wav"), out});
                if (row.monoOnly && input == std::string("stereo")) {
                    EXPECT_EQ(run.status, 1);
                    EXPECT_EQ(run.err, "ombrel render: libsndfile cannot write 2 channels at "
                                       "48000 Hz to " + out + "\n");
                    continue;
                }
                ASSERT_EQ(run.status, 0) << run.err;
                if (kContainers.at(row.name) == SF_FORMAT_RAW) {
                    EXPECT_EQ(std::filesystem::file_size(out), 100u * (input[0] == 'm' ? 1 : 2) * 4u);
                    continue;
                }
                const int format = test::readSound(out).format;
                EXPECT_EQ(format & SF_FORMAT_TYPEMASK, kContainers.at(row.name));
                EXPECT_EQ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS, row.name == "Opus");
            }
        }
    }
}

// The table's longest render is the tool's limit: "any length", a number of
// frames, or a size of samples, which the container's choice of samples for
// a float input turns into frames.
TEST(ContainerTable, LongestRenderIsTheLimitTheToolHolds)
{
    const std::map<int, std::int64_t> sampleBytes = {{SF_FORMAT_FLOAT, 4}, {SF_FORMAT_PCM_24, 3},
                                                    {SF_FORMAT_PCM_16, 2}, {SF_FORMAT_DPCM_16, 2},
                                                    {SF_FORMAT_ALAW, 1}};
    const std::regex frames("([0-9]+) frames"), size("([0-9]+) ([MG])iB of samples");
    for (const ContainerRow& row : manualContainerTable()) {
        SCOPED_TRACE(row.name);
        const std::string path = "o." + row.extensions.front();
        const auto formatFor = [&](std::int64_t length) {
            return outputFormat(path, std::nullopt, kFloat, 1, 48000, length);
        };
        std::smatch match;
        if (row.longest.starts_with("any length")) {
            EXPECT_NO_THROW(formatFor(1ll << 40));
        } else if (std::regex_match(row.longest, match, frames)) {
            const std::int64_t most = std::stoll(match[1]);
            EXPECT_NO_THROW(formatFor(most));
            EXPECT_THROW(formatFor(most + 1), ToolError);
        } else if (std::regex_match(row.longest, match, size)) {
            const std::int64_t bytes = std::stoll(match[1]) << (match[2] == "G" ? 30 : 20);
            const int subtype = formatFor(1000) & SF_FORMAT_SUBMASK;
            ASSERT_TRUE(sampleBytes.count(subtype)) << std::hex << subtype;
            const std::int64_t each = sampleBytes.at(subtype);
            EXPECT_NO_THROW(formatFor((bytes - 2 * 65536) / each));
            EXPECT_THROW(formatFor(bytes / each), ToolError);
        } else {
            ADD_FAILURE() << "no longest render in '" << row.longest << "'";
        }
    }
}

// An extension libsndfile knows but the table does not list (.sd2) is
// refused in one line, before any work.
TEST(ContainerTable, NoOtherExtensionIsWritten)
{
    std::set<std::string> listed;
    for (const ContainerRow& row : manualContainerTable())
        listed.insert(row.extensions.begin(), row.extensions.end());
    const test::ScratchFolder folder;
    test::writeSound(folder / "in.wav", {1, 44100, kFloat, std::vector<float>(100, 0.25f)});
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        if (listed.count(info.extension))
            continue;
        SCOPED_TRACE(info.extension);
        const test::ToolRun run = test::runOmbrel(
            {"render", folder / "in.wav", folder / ("out." + std::string(info.extension))});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        ++refused;
    }
    EXPECT_GE(refused, 1);  // SD2 at least
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.wav"});
}

}  // namespace
}  // namespace ombrel::tool
