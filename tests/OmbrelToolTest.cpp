// `ombrel info`, `analyze`, `demo` and `compare`, and `ombrel` with
// other people's modules, run as a user runs them.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "hosts/vst2/PluginInstance.h"
#include "hosts/vst2/PluginModule.h"
#include "tests/SignalFixtures.h"
#include "tests/ToolHarness.h"

using namespace ombrel::vst2;

namespace ombrel::test {
namespace {

// Samples are stored as 32-bit floats, so a -0.0f or a neighbouring float written by a test
// reaches the file with its bits intact, which the bit comparisons below rely on.
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
const std::string kDpfEq = "/usr/lib/vst/3BandEQ-vst.so";
const std::string kLspDelay = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";

// Skips without the module, except in CI, where its absence is a failure.
#define REQUIRE_MODULE(path)                                                                       \
    if (thirdPartyModule(path).empty()) {                                                          \
        if (std::getenv("CI"))                                                                     \
            FAIL() << path << " is missing; scripts/install-deps.sh --tests installs it";          \
        GTEST_SKIP() << path << " is not installed";                                               \
    }

std::string withoutFirstLine(const std::string& text)
{
    // Text without a newline comes back whole: find gives npos, and npos + 1 wraps round to 0.
    return text.substr(text.find('\n') + 1);
}

TEST(CommandLine, HelpGoesToStandardOutputAndMistakesToStandardError)
{
    const ToolRun help = runOmbrel({"help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can only match at the very start, so a result of 0 means "begins
    // with"; the tests below use the same idiom.
    EXPECT_EQ(help.out.rfind("usage: ombrel COMMAND", 0), 0u);
    // The spaces around the name make it match a whole word at the start of a listed entry, not
    // part of a longer one.
    for (const char* command : {"demo", "render", "info", "analyze", "compare"})
        EXPECT_NE(help.out.find("  " + std::string(command) + " "), std::string::npos) << command;
    // The first list spells out its type because the bare braces after it give the compiler
    // nothing to deduce from. Nothing here creates in.wav, so a request for help has to win before
    // any file is opened.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--help"}, {"-h"}, {"render", "in.wav", "--help"}})
        EXPECT_EQ(runOmbrel(words).out, help.out) << words.back();
    EXPECT_EQ(runOmbrel({"render", "--", "--help"}).err.find("usage"), std::string::npos);
    const ToolRun none = runOmbrel({});
    EXPECT_EQ(none.status, 1);
    // Running without a command prints the same text as `help`, but as a mistake: on standard
    // error, with status 1.
    EXPECT_EQ(none.err, help.out);
    const ToolRun unknown = runOmbrel({"mix"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "ombrel: unknown command 'mix' (see `ombrel help`)\n");
    EXPECT_EQ(runOmbrel({"info", "extra"}).err, "ombrel info: unexpected operand 'extra'\n");
    EXPECT_EQ(runOmbrel({"info", "--json=yes"}).err, "ombrel info: option --json takes no value\n");
    EXPECT_EQ(runOmbrel({"info", "--plugin"}).err, "ombrel info: option --plugin needs a value\n");
}

// `--` ends the options of every command: what follows is an operand, even
// a word that starts with '-', and never a request for help.
TEST(CommandLine, DoubleDashEndsTheOptionsOfEveryCommand)
{
    const ScratchFolder folder;
    // 200 interleaved values make 100 stereo frames.
    writeSound(folder / "in.wav", {2, 44100, kFloatWav, std::vector<float>(200, 0.25f)});
    const std::string in = folder / "in.wav";
    // The rows that succeed put `--` before, between and after the operands, and options placed
    // before it still take effect, as r.csv shows. The rows that end in `--help` must fail as
    // ordinary operands. `compare` fails with 2 because its 1 already means that the files differ.
    const struct {
        std::vector<std::string> words;
        int status;
        std::string made;  // a file the run writes in the folder
    } cases[] = {
        {{"render", "--", in, "out.wav"}, 0, "out.wav"},
        {{"render", in, "--", "-dash.wav"}, 0, "-dash.wav"},
        {{"render", in, "--quiet", "--", "quiet.wav"}, 0, "quiet.wav"},
        {{"demo", "--", "-demo"}, 0, "-demo/split-wet.wav"},
        {{"analyze", "--csv", "r.csv", "--"}, 0, "r.csv"},
        {{"info", "--"}, 0, ""},
        {{"version", "--"}, 0, ""},
        {{"compare", "--", in, in}, 0, ""},
        {{"info", "--", "--help"}, 1, ""},
        {{"render", "--", in, "--help"}, 1, ""},
        {{"compare", in, "--", "--help"}, 2, ""},
    };
    for (const auto& c : cases) {
        // Bare names such as out.wav land in the scratch folder because the tool runs there; the
        // input is given by its full path.
        const ToolRun run = runOmbrel(c.words, folder.path());
        SCOPED_TRACE(::testing::PrintToString(c.words) + ": " + run.err);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.find("usage"), std::string::npos);
        EXPECT_EQ(run.err.find("usage"), std::string::npos);
        // All runs share one folder, so each `made` name is used by one row alone; otherwise a
        // file left by an earlier run could satisfy a later check.
        if (!c.made.empty()) {
            EXPECT_TRUE(std::filesystem::exists(folder / c.made));
        }
    }
    // A `--` with nothing after it must not change the output at all.
    EXPECT_EQ(runOmbrel({"info", "--"}).out, runOmbrel({"info"}).out);
}

// Each mistake on the command line is one line on standard error and a
// non-zero exit, whole numbers shown whole.
TEST(CommandLine, EveryUsageErrorIsOneLineAndFails)
{
    const ScratchFolder folder;
    // The last two rows describe the same limit from two sides: -1000 dB is a factor of
    // 10^(-1000/20) = 1e-50, and the smallest 32-bit float above 0 is about 1.4e-45, so both
    // values would turn into 0. The bad option in the `compare` row gives 2, as its other errors
    // do.
    const struct {
        std::vector<std::string> words;
        int status;
        std::string says;
    } cases[] = {
        {{"-q"}, 1, "ombrel: unknown option '-q' (see `ombrel help`)"},
        {{"--"}, 1, "ombrel: unknown command '--' (see `ombrel help`)"},
        {{"info", "-q"}, 1, "ombrel info: unknown option -q"},
        {{"render", "in.wav", "out.wav", "-q"}, 1, "ombrel render: unknown option -q"},
        {{"render", "in.wav", "-out.wav"}, 1, "ombrel render: unknown option -out.wav"},
        {{"demo", "-x"}, 1, "ombrel demo: unknown option -x"},
        {{"compare", "-q", "a.wav", "b.wav"}, 2, "ombrel compare: unknown option -q"},
        {{"render", "in.wav", "out.wav", "--block", "0"}, 1,
         "ombrel render: --block: 0 is outside 1 to 1048576"},
        {{"render", "in.wav", "out.wav", "--tail", "4000"}, 1,
         "ombrel render: --tail: 4000 is outside 0 to 3600"},
        {{"analyze", "--rate", "800000"}, 1, "ombrel analyze: --rate: 800000 is outside 1000 to 768000"},
        {{"render", "in.wav"}, 1, "ombrel render: missing operand (see `ombrel help`)"},
        {{"compare", "a.wav"}, 2, "ombrel compare: missing operand (see `ombrel help`)"},
        // Values that a 32-bit parameter would silently make 0.
        {{"info", "--param", "Gain=1e-50"}, 1,
         "ombrel info: --param: 1e-50 is not 0 but a 32-bit value rounds it to 0; give 0, or "
         "1e-45 or more"},
        {{"info", "--param", "Gain=-1000dB"}, 1,
         "ombrel info: --param: -1000dB is a gain too small for a 32-bit value, which rounds it "
         "to 0; give -oodB for 0"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runOmbrel(c.words, folder.path());
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        // The whole stream is compared, so an extra line or a missing newline fails as well.
        EXPECT_EQ(run.err, c.says + "\n");
    }
    // The folder was empty at the start, so even the rows that name out.wav must be refused before
    // any output file is created.
    EXPECT_TRUE(folder.entries().empty());
}

TEST(CommandLine, VersionNamesTheToolAndTheModuleItLoads)
{
    const std::string tool = std::string("ombrel ") + OMBREL_PROJECT_VERSION + "\n";
    const ToolRun plain = runOmbrel({"--version"});
    EXPECT_EQ(plain.status, 0);
    // Without --plugin the folder of the module depends on the build, so only the text before the
    // path and the file name after it are fixed.
    EXPECT_EQ(plain.out.rfind(tool + "module Ombrel Demo, vendor version 1000 (", 0), 0u)
        << plain.out;
    // "OmbrelDemo.so)" and its newline are 15 characters.
    EXPECT_EQ(plain.out.substr(plain.out.size() - 15), "OmbrelDemo.so)\n");
    EXPECT_EQ(runOmbrel({"version"}).out, plain.out);
    EXPECT_EQ(runOmbrel({"version", "--plugin", OMBREL_MODULE_PATH}).out,
              tool + "module Ombrel Demo, vendor version 1000 (" + OMBREL_MODULE_PATH + ")\n");

    const ToolRun missing = runOmbrel({"--version", "--plugin", "absent.so"});
    EXPECT_EQ(missing.status, 1);
    // The tool's own version still reaches standard output when the module cannot be loaded; only
    // the module line is replaced by an error.
    EXPECT_EQ(missing.out, tool);
    EXPECT_EQ(missing.err.rfind("ombrel version: cannot load module absent.so: ", 0), 0u)
        << missing.err;
    // The reason after the prefix is left open, so the count of newlines is what holds the message
    // to one line.
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);
}

TEST(Info, ShowsWhatAHostSeesOfOurModule)
{
    const ToolRun run = runOmbrel({"info", "--param", "Gain=0.5"});
    // A failed run stops the test here and shows the tool's error, instead of a long mismatch of
    // empty text below.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("module             ", 0), 0u);
    EXPECT_NE(run.out.find("OmbrelDemo.so\n"), std::string::npos);
    // The first line holds a path that varies, so it is checked apart and cut off here. The rest
    // must match exactly: a gain of 0.5 is 20·log10(0.5) = -6.0206 dB, and the unique ID is shown
    // both as its four characters and as the number they form, 'O' being 0x4F.
    EXPECT_EQ(withoutFirstLine(run.out),
              "effect name        Ombrel Demo\n"
              "product            Ombrel Demo\n"
              "vendor             Ombrel Audio, www.ombrel.example\n"
              "vendor version     1000\n"
              "interface version  2300\n"
              "unique ID          'Ombl' 0x4F6D626C\n"
              "category           effect (1)\n"
              "inputs             2\n"
              "outputs            2\n"
              "latency            0 samples\n"
              "flags              0x00000018 effFlagsCanMono effFlagsCanReplacing\n"
              "programs           1\n"
              "  0  Default  (current)\n"
              "parameters         1\n"
              "  0  Gain = 0.5  (-6.02060 dB)\n");
    EXPECT_EQ(run.err, "");
}

// A gain in dB as the texts show it, with or without a space before "dB",
// sets the linear factor, and the module's own display shows it back.
TEST(Info, TakesAGainInDecibels)
{
    // The factor is 10^(dB/20), so -6 dB gives 0.501187. For -0.0001 dB the nearest float lies at
    // about -0.0000999 dB, and the module's eight-character text cuts this to -0.00009 instead of
    // rounding it. The unit decides what "-0" means: alone it is the value 0, with dB it is a gain
    // of 1. A parameter can also be named by its index, as in "0=-oodB", and letter case does not
    // matter.
    const struct {
        std::string param;
        std::string line;
    } cases[] = {
        {"Gain=-6dB", "  0  Gain = 0.501187205  (-6.00000 dB)\n"},
        {"Gain=-6 dB", "  0  Gain = 0.501187205  (-6.00000 dB)\n"},
        {"gain=-20.5DB", "  0  Gain = 0.0944060907  (-20.5000 dB)\n"},
        {"Gain=-0.0001dB", "  0  Gain = 0.999988496  (-0.00009 dB)\n"},
        {"Gain=0dB", "  0  Gain = 1  (0.000000 dB)\n"},
        {"Gain=-oo dB", "  0  Gain = 0  (-oo dB)\n"},
        {"0=-oodB", "  0  Gain = 0  (-oo dB)\n"},
        {"Gain=-700dB", "  0  Gain = 1.00000002e-35  (-700.000 dB)\n"},
        // As the module shows 0, and -0 as 0.
        {"Gain=-oo", "  0  Gain = 0  (-oo dB)\n"},
        {"Gain=-0", "  0  Gain = 0  (-oo dB)\n"},
        {"Gain=-0dB", "  0  Gain = 1  (0.000000 dB)\n"},
        // The least that does not round to 0.
        {"Gain=1e-45", "  0  Gain = 1.40129846e-45  (-897.069 dB)\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runOmbrel({"info", "--param", c.param});
        ASSERT_EQ(run.status, 0) << c.param << ": " << run.err;
        // The line before is part of the search, so the match must be the first parameter listed.
        EXPECT_NE(run.out.find("parameters         1\n" + c.line), std::string::npos)
            << c.param << ":\n"
            << run.out;
    }
}

TEST(Info, JsonHoldsTheSameFacts)
{
    // Naming the module explicitly fixes the path, so "module" can be compared exactly. No --param
    // is given, so Gain is reported at its default of 1, which the module shows as 0 dB.
    const ToolRun run = runOmbrel({"info", "--json", "--plugin", OMBREL_MODULE_PATH});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["module"], OMBREL_MODULE_PATH);
    EXPECT_EQ(info["effectName"], "Ombrel Demo");
    EXPECT_EQ(info["product"], "Ombrel Demo");
    EXPECT_EQ(info["vendor"], "Ombrel Audio, www.ombrel.example");
    EXPECT_EQ(info["vendorVersion"], 1000);
    EXPECT_EQ(info["interfaceVersion"], 2300);
    EXPECT_EQ(info["uniqueID"]["text"], "Ombl");
    EXPECT_EQ(info["uniqueID"]["hex"], "0x4F6D626C");
    // The same ID appears here as a JSON number, for readers that do not want to parse the hex
    // text.
    EXPECT_EQ(info["uniqueID"]["value"], 0x4F6D626C);
    EXPECT_EQ(info["category"]["name"], "effect");
    EXPECT_EQ(info["inputs"], 2);
    EXPECT_EQ(info["outputs"], 2);
    EXPECT_EQ(info["flags"]["names"],
              nlohmann::json::array({"effFlagsCanMono", "effFlagsCanReplacing"}));
    // Comparing with a parsed array is deep: an extra entry or an extra key fails too.
    EXPECT_EQ(info["programs"], nlohmann::json::parse(R"([{"index": 0, "name": "Default"}])"));
    EXPECT_EQ(
        info["parameters"],
        nlohmann::json::parse(
            R"([{"index": 0, "name": "Gain", "label": "dB", "value": 1.0, "display": "0.000000"}])"));
}

TEST(Info, VerboseShowsTheOneRequestOurModuleMakes)
{
    const ToolRun run = runOmbrel({"info", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Equality with the whole stream means a second request, or any other message, would fail the
    // test.
    EXPECT_EQ(run.err, "host request: audioMasterVersion index 0 value 0 opt 0 -> 2400\n");
}

TEST(Info, ThirdPartyModulesFromDebian)
{
    // FAIL and GTEST_SKIP return from the function they stand in, so the macro has to be used
    // directly in a test body, before anything that needs the module.
    REQUIRE_MODULE(kDpfEq);
    REQUIRE_MODULE(kLspDelay);
    const ToolRun eq = runOmbrel({"info", "--plugin", kDpfEq});
    ASSERT_EQ(eq.status, 0) << eq.err;
    // Only selected lines are checked, since the other text belongs to a module built elsewhere.
    for (const char* line : {"effect name        3 Band EQ\n", "vendor             DISTRHO\n",
                             "unique ID          'D3EQ' 0x44334551\n", "inputs             2\n",
                             "parameters         6\n", "  0  Low = 0.5  (0.000000 dB)\n"})
        EXPECT_NE(eq.out.find(line), std::string::npos) << line << eq.out;

    // A value of 0.001 for samp is shown by the module as 10, meaning ten samples; the later tests
    // with this module rely on that setting.
    const ToolRun delay =
        runOmbrel({"info", "--json", "--plugin", kLspDelay, "--param", "samp=0.001"});
    ASSERT_EQ(delay.status, 0) << delay.err;
    const auto info = nlohmann::json::parse(delay.out);
    EXPECT_EQ(info["effectName"], "Delay Compensator Stereo");
    EXPECT_EQ(info["inputs"], 2);
    EXPECT_EQ(info["flags"]["names"][1], "effFlagsCanReplacing");
    EXPECT_EQ(info["parameters"][3]["name"], "samp");
    EXPECT_EQ(info["parameters"][3]["display"], "10");

    // Its Low is in dB, but not as a gain from 0 to 1: a level in dB is refused.
    const ToolRun level = runOmbrel({"info", "--plugin", kDpfEq, "--param", "Low=-6dB"});
    EXPECT_EQ(level.status, 1);
    EXPECT_EQ(level.out, "");
    EXPECT_EQ(level.err, "ombrel info: --param: the module shows Low = 0.501187 as '0.056986', "
                         "not as -6dB; give a value from 0 to 1\n");
}

// The summary line of `analyze`: group delay near 0 Hz, at 1 kHz and at 5 kHz.
struct DelaySummary {
    // The fields without a unit in their name are in samples, except nyquistTurns, which is the
    // phase in whole turns and negative for a delay. The frequencies are those of the printed
    // line: near 0 Hz, 1 kHz, 5 kHz and Nyquist.
    double zeroSamples, zeroMs, kiloSamples, fiveKiloSamples, nyquistTurns;
};

DelaySummary summaryOf(const std::string& out)
{
    // The match refers to characters inside `out` and holds no copies, so it must be read while
    // that string is alive; the reference parameter keeps it so until the function returns.
    std::smatch match;
    // The two raw strings join into one pattern with four captures: samples and milliseconds near
    // 0 Hz, then samples at 1 kHz and at 5 kHz. The milliseconds at 1 kHz are matched but not
    // captured.
    const std::regex delay(R"(group delay  ([-0-9.]+) samples \(([-0-9.]+) ms\) near 0 Hz, )"
                           R"(([-0-9.]+) \([-0-9.]+ ms\) at 1 kHz, ([-0-9.]+) )");
    const std::regex phase(R"(phase +([-0-9.]+) turns at )");
    // The pattern needs both the 1 kHz and the 5 kHz point, so output for a rate such as 8000,
    // which leaves out 5 kHz, gives a summary of zeros, as does the empty output of a failed run.
    if (!std::regex_search(out, match, delay))
        return {};
    // The four numbers are converted before the second search, which overwrites `match`.
    DelaySummary summary{std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
                         std::stod(match[4]), 0.0};
    // Without a phase line the turns stay at 0, which no test accepts, as each expects a negative
    // count.
    if (std::regex_search(out, match, phase))
        summary.nyquistTurns = std::stod(match[1]);
    return summary;
}

struct CsvRow {
    // The order follows the CSV columns that readCsv checks in the header.
    double hz, db, turns, samples, ms;
};

std::vector<CsvRow> readCsv(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    // This is an EXPECT, so the rows are still read after a wrong header. A file that cannot be
    // opened fails here with an empty line and yields no rows.
    EXPECT_EQ(line, "frequency_hz,magnitude_db,phase_turns,group_delay_samples,group_delay_ms");
    std::vector<CsvRow> rows;
    while (std::getline(file, line)) {
        CsvRow row{};
        char comma;
        // `comma` only swallows the separators; its value is not checked.
        std::istringstream(line) >> row.hz >> comma >> row.db >> comma >> row.turns >> comma >>
            row.samples >> comma >> row.ms;
        rows.push_back(row);
    }
    return rows;
}

TEST(Analyze, OurModuleIsFlatTurnsEightTimesAndDelaysTheLowEnd)
{
    const ScratchFolder folder;
    // One run writes both the CSV and the plot, so the summary, the rows and the drawing below all
    // come from the same measurement.
    const ToolRun run = runOmbrel({"analyze", "--rate", "44100", "--csv", folder / "response.csv",
                                   "--plot", folder / "response.svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    const DelaySummary summary = summaryOf(run.out);
    // The delay near 0 Hz is about 1604 samples, which at 44100 Hz is 1604.2 / 44.1 = 36.4 ms. It
    // falls to about 54 samples at 1 kHz and under 3 at 5 kHz.
    EXPECT_NEAR(summary.zeroMs, 36.0, 0.5) << run.out;
    EXPECT_NEAR(summary.kiloSamples, 54.0, 1.0);
    EXPECT_GT(summary.fiveKiloSamples, 0.0);
    EXPECT_LT(summary.fiveKiloSamples, 3.0);
    EXPECT_NEAR(summary.nyquistTurns, -8.0, 1e-3);

    const std::vector<CsvRow> rows = readCsv(folder / "response.csv");
    ASSERT_GT(rows.size(), 200u);
    // The grid runs from 10 Hz to exactly half the sample rate, both ends included.
    EXPECT_DOUBLE_EQ(rows.front().hz, 10.0);
    EXPECT_DOUBLE_EQ(rows.back().hz, 22050.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The module changes phase and not level, so every point must lie at 0 dB.
        EXPECT_NEAR(rows[i].db, 0.0, 1e-3) << rows[i].hz;
        // The two delay columns must agree: one sample at this rate lasts 1000 / 44100 ms.
        EXPECT_NEAR(rows[i].ms, rows[i].samples * 1000.0 / 44100.0, 1e-6);
        if (i > 0) {
            EXPECT_LT(rows[i].turns, rows[i - 1].turns) << rows[i].hz;  // unwrapped: no jumps back
            EXPECT_LT(rows[i].turns - rows[i - 1].turns, 0.0);
            // Wrapped phase would show as a jump of a whole turn. Keeping each step under a fifth
            // of a turn also shows that the grid is fine enough to follow the curve without
            // ambiguity.
            EXPECT_GT(rows[i].turns - rows[i - 1].turns, -0.2) << rows[i].hz;
        }
    }
    EXPECT_NEAR(rows.back().turns, -8.0, 1e-6);

    std::ifstream svgFile(folder / "response.svg");
    // The empty second iterator stands for the end of the stream, so the file is read whole, white
    // space included.
    const std::string svg((std::istreambuf_iterator<char>(svgFile)), {});
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    // The labels with angle brackets must be the complete text of an element, so ">1 kHz<" cannot
    // match inside a longer label.
    for (const char* label : {"magnitude (dB)", "phase (turns)", "group delay (ms)",
                              "frequency (Hz, logarithmic)", ">100 Hz<", ">1 kHz<", ">10 kHz<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    // Magnitude, phase and group delay are drawn as one polyline each.
    std::size_t curves = 0;
    for (auto at = svg.find("<polyline"); at != std::string::npos;
         at = svg.find("<polyline", at + 1))
        ++curves;
    EXPECT_EQ(curves, 3u);
    // The closing tag and its newline are 7 characters, so nothing may follow them.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(Analyze, DelaysScaleWithTheSampleRate)
{
    // With no --rate the analysis runs at 44100 Hz, which the comparison with 88200 below depends
    // on.
    const DelaySummary at44 = summaryOf(runOmbrel({"analyze"}).out);
    const DelaySummary at88 = summaryOf(runOmbrel({"analyze", "--rate", "88200"}).out);
    // The response is fixed in samples, not in time: about 1604 samples take 36.4 ms at 44100 Hz
    // and half of that, 18.2 ms, at 88200 Hz. The phase at Nyquist stays at -8 turns.
    EXPECT_NEAR(at88.zeroSamples, at44.zeroSamples, 0.05);
    EXPECT_NEAR(at88.zeroMs, at44.zeroMs / 2.0, 0.01);
    EXPECT_NEAR(at88.nyquistTurns, -8.0, 1e-3);
}

// Only frequencies up to the Nyquist frequency are measured: the summary
// names the points it leaves out, the table and the CSV end at Nyquist, and
// so does the plot's axis, labelled there.
TEST(Analyze, ReportsNoFrequencyAboveNyquist)
{
    // At 8000 Hz the Nyquist frequency is 4000 Hz, so 1 kHz is measured and 5 kHz is not. The
    // delay at 1 kHz is then only 2.2 samples, or 2.2 / 8 = 0.28 ms, because that point sits as
    // high in the band as 5.5 kHz does at 44100 Hz.
    const struct {
        const char* rate;
        std::string delays;  // the summary's points, after the delay near 0 Hz
        // The text starts with the bracket that closes the opening tag and ends with the one that
        // opens the closing tag, ready to be joined into an element below.
        const char* end;     // the label at the end of the plot's axis
    } cases[] = {
        {"1000", "; not at 1 kHz or 5 kHz, above the Nyquist frequency (500 Hz)\n", ">500 Hz<"},
        {"8000", ", 2.2 (0.28 ms) at 1 kHz; not at 5 kHz, above the Nyquist frequency (4000 Hz)\n",
         ">4 kHz<"},
        {"44100", ", 53.6 (1.22 ms) at 1 kHz, 2.7 (0.06 ms) at 5 kHz\n", ">22.05 kHz<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const ScratchFolder folder;
        const ToolRun run = runOmbrel({"analyze", "--rate", c.rate, "--csv", folder / "r.csv",
                                       "--plot", folder / "r.svg"});
        ASSERT_EQ(run.status, 0) << run.err;
        const double nyquist = std::stod(c.rate) / 2.0;
        // The leading newline ties the match to the start of a line. The number is the same in all
        // three cases because the delay in samples does not depend on the rate.
        const auto summary = run.out.find("\ngroup delay  1604.2 samples (");
        ASSERT_NE(summary, std::string::npos) << run.out;
        const auto zeroEnd = run.out.find(" ms) near 0 Hz", summary);
        // " ms) near 0 Hz" is 14 characters long, so the comparison begins just after it.
        EXPECT_EQ(run.out.substr(zeroEnd + 14, c.delays.size()), c.delays) << run.out;
        // Every row of the table, and the last one at Nyquist.
        std::istringstream table(run.out.substr(run.out.find("frequency Hz")));
        std::string line;
        // The first line read is the heading of the table, which holds no number to convert.
        std::getline(table, line);
        double last = 0.0;
        while (std::getline(table, line)) {
            // stod takes the frequency at the start of the row and ignores the other columns. It
            // throws on a line that does not start with a number, so the table has to be the last
            // thing the tool prints.
            last = std::stod(line);
            EXPECT_LE(last, nyquist) << line;
        }
        EXPECT_DOUBLE_EQ(last, nyquist);
        // The CSV has its own list of points, so its end is checked separately from the table's.
        EXPECT_DOUBLE_EQ(readCsv(folder / "r.csv").back().hz, nyquist);
        // The axis ends at the plot's right edge, x = 830, with its label there.
        std::ifstream svgFile(folder / "r.svg");
        const std::string svg((std::istreambuf_iterator<char>(svgFile)), {});
        // For 8000 Hz the joined text ends in "middle\">4 kHz</text>", so both the position and
        // the whole label must agree.
        EXPECT_NE(svg.find(std::string("<text x=\"830\" y=\"286\" text-anchor=\"middle\"") +
                           c.end + "/text>"),
                  std::string::npos)
            << svg;
        // A label at the edge is not enough: some curve must also have a point there.
        EXPECT_NE(svg.find(" 830.00,"), std::string::npos);
    }
}

TEST(Analyze, MeasuresAThirdPartyDelayExactly)
{
    REQUIRE_MODULE(kLspDelay);
    const ToolRun run = runOmbrel({"analyze", "--plugin", kLspDelay, "--param", "samp=0.001"});
    ASSERT_EQ(run.status, 0) << run.err;
    const DelaySummary summary = summaryOf(run.out);
    // A pure delay is the same at all frequencies, so the ten samples set by samp=0.001 must
    // appear both near 0 Hz and at 1 kHz.
    EXPECT_NEAR(summary.zeroSamples, 10.0, 1e-6);
    EXPECT_NEAR(summary.kiloSamples, 10.0, 1e-6);
    EXPECT_NEAR(summary.nyquistTurns, -5.0, 1e-6);  // ten samples are five turns at Nyquist
}

TEST(Analyze, ErrorsLeaveNoFiles)
{
    const ScratchFolder folder;
    // The name "svg" has the right letters but no dot, so it is refused like a wrong extension.
    // "none" is a folder that does not exist. The last row has a usable CSV path and an absent
    // module, which tests that checking the path leaves no empty r.csv behind.
    const struct {
        std::vector<std::string> words;
        std::string says;
    } cases[] = {
        {{"analyze", "--rate", "fast"}, "--rate: 'fast' is not a number"},
        {{"analyze", "--rate", "10"}, "outside 1000 to 768000"},
        {{"analyze", "--plot", folder.path()}, "it is a folder"},
        {{"analyze", "--plot", folder / "response.png"}, "does not end in .svg"},
        {{"analyze", "--plot", folder / "svg"}, "does not end in .svg"},
        {{"analyze", "--plot", folder / "none" / "p.svg"}, "cannot write"},
        {{"analyze", "--csv", folder / "none" / "r.csv"}, "cannot write"},
        {{"analyze", "--plugin", folder / "absent.so", "--csv", folder / "r.csv"}, "cannot load"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runOmbrel(c.words);
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_EQ(run.out, "") << c.says;  // refused before the analysis
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Each refusal is a single line, whatever its cause.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_TRUE(folder.entries().empty());
}

TEST(Demo, WritesDryAndWetFilesAndReportsLevelsAndDelays)
{
    const ScratchFolder folder;
    const ToolRun run = runOmbrel({"demo"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The names are in alphabetical order and "-dry" sorts before "-wet", so `expected` is already
    // sorted and can be compared with the sorted listing.
    const std::vector<std::string> names = {"bass", "kick", "mix", "split", "voice"};
    std::vector<std::string> expected;
    for (const std::string& name : names)
        for (const char* kind : {"-dry.wav", "-wet.wav"})
            expected.push_back(name + kind);
    ASSERT_TRUE(std::filesystem::is_directory(folder / "ombrel-demo"));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "ombrel-demo"))
        written.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);

    std::map<std::string, Sound> dry, wet;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        dry[name] = readSound(folder / "ombrel-demo" / (name + "-dry.wav"));
        wet[name] = readSound(folder / "ombrel-demo" / (name + "-wet.wav"));
        EXPECT_EQ(dry[name].sampleRate, 48000);
        EXPECT_EQ(dry[name].channels, 2);
        EXPECT_EQ(wet[name].channels, 2);
        // 96000 frames are two seconds at 48 kHz.
        EXPECT_GE(dry[name].frames(), 96000u);
        std::vector<float> left = dry[name].channel(0), right = dry[name].channel(1);
        {
            // Every sound gets a new module and instance, so no signal left from the previous one
            // can leak in. The instance is declared second and so is destroyed before the module
            // it came from.
            const hosts::vst2::PluginModule module(OMBREL_MODULE_PATH);
            hosts::vst2::PluginInstance instance(module);
            // The same pointers serve as input and output, so `left` and `right` are replaced by
            // the processed sound, the reference for the file the tool wrote.
            float* buffers[] = {left.data(), right.data()};
            instance.process(buffers, buffers, static_cast<std::int32_t>(left.size()));
        }
        ASSERT_EQ(wet[name].frames(), left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            // Interleaved frame i holds left at 2i and right at 2i + 1. Comparing bits, not
            // values, also tells -0 from 0.
            ASSERT_EQ(bitsOf(wet[name].samples[2 * i]), bitsOf(left[i])) << i;
            ASSERT_EQ(bitsOf(wet[name].samples[2 * i + 1]), bitsOf(right[i])) << i;
        }
        // One row per material; an all-pass keeps the RMS (the tail is in the files).
        const std::regex row(
            name + R"( +-3\.00 +[-0-9.]+ +[-+][0-9.]+ +([-0-9.]+) +([-0-9.]+) +([-+][0-9.]+) )");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(run.out, match, row)) << run.out;
        // The two RMS columns are compared as printed text; the signed column after them must then
        // be 0 within its rounding.
        EXPECT_EQ(match[1], match[2]);
        EXPECT_NEAR(std::stod(match[3]), 0.0, 0.005);
    }
    // The mono sounds sit in the middle; the split puts two of them apart.
    for (const char* name : {"kick", "bass", "voice", "mix"})
        EXPECT_EQ(dry[name].channel(0), dry[name].channel(1)) << name;
    // The split material is the kick on the left and the voice on the right, which is what lets
    // the tool compare its wet channels with the two wet mono sounds.
    EXPECT_EQ(dry["split"].channel(0), dry["kick"].channel(0));
    EXPECT_EQ(dry["split"].channel(1), dry["voice"].channel(1));
    EXPECT_NE(run.out.find("\nchannels: split-wet.wav is kick-wet.wav on the left and "
                           "voice-wet.wav on the right, bit for bit: each channel goes through "
                           "on its own\n"),
              std::string::npos)
        << run.out;
    for (const char* delay : {"     50 Hz ", "    200 Hz ", "   1000 Hz ", "   5000 Hz "})
        EXPECT_NE(run.out.find(delay), std::string::npos) << delay;
    // At 48 kHz every frequency of the response sits 48/44.1 higher.
    EXPECT_NE(run.out.find("1000 Hz      1.28 ms      61.6 samples"), std::string::npos) << run.out;
}

TEST(Demo, TellsOfAModuleThatCrossesItsChannels)
{
    const ScratchFolder folder;
    const ToolRun run = runOmbrel({"demo", folder.path(), "--plugin",
                                   std::string(OMBREL_FAKE_MODULE_DIR) + "/FakeStereoSwapping.so"});
    // Crossed channels are a finding to report, not an error, so the run still succeeds.
    ASSERT_EQ(run.status, 0) << run.err;
    // The count must begin with a digit from 1 to 9, so a report of 0 differing samples does not
    // pass.
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("\nchannels: [1-9][0-9]* samples of split-wet.wav differ from "
                            "kick-wet.wav on the left and voice-wet.wav on the right: the module "
                            "mixes its channels\n")))
        << run.out;
}

TEST(Demo, WritesIntoTheFolderGivenAndRefusesAFileInTheWay)
{
    const ScratchFolder folder;
    // Neither "deep" nor "er" exists yet, so the demo has to make both.
    ASSERT_EQ(runOmbrel({"demo", folder / "deep" / "er"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "deep" / "er" / "mix-wet.wav"));
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool runs.
    std::ofstream(folder / "file") << "x";
    const ToolRun run = runOmbrel({"demo", folder / "file"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot make the folder"), std::string::npos) << run.err;
}

// A folder the demo cannot write into, or a disk that fills: nothing is
// printed, the error is one line, and what the demo made is gone. Root
// writes into any folder, so the tool then runs as a user who is not; a
// file size limit, with its signal ignored, stands for the full disk.
TEST(Demo, ChecksItsFolderFirstAndLeavesNothingWhenItFails)
{
    // A non-empty text is the reason why the tool cannot be run without privileges here, and
    // becomes the message of the skip.
    if (const std::string missing = unprivilegedUnavailable(); !missing.empty())
        GTEST_SKIP() << missing;
    // The tool goes into a second folder so that it does not appear among the entries of the
    // first, which are checked at the end.
    const ScratchFolder folder, bin;
    const std::string tool = unprivilegedToolIn(bin.path());
    // The unprivileged user must be able to enter the folder to reach "locked"; write permission
    // is not added.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::create_directory(folder / "locked");
    std::filesystem::permissions(folder / "locked", std::filesystem::perms(0555));
    // "locked" exists, so the demo fails on its first file; "locked/in" fails one step earlier,
    // when the folder is made. "deep/er" can be made, so that run fails later and has its own
    // folders to take away again.
    const struct {
        std::string folder;
        bool fileSizeLimit;
        std::string says;
    } cases[] = {
        {"locked", false, "ombrel demo: cannot write " + (folder / "locked").string() +
                              "/kick-dry.wav: Permission denied\n"},
        {"locked/in", false, "ombrel demo: cannot make the folder " +
                                 (folder / "locked" / "in").string() + ": Permission denied\n"},
        {"deep/er", true, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        rlimit before{};
        // The limit belongs to the test process and is inherited by the tool it starts, so the old
        // value is kept to be put back.
        getrlimit(RLIMIT_FSIZE, &before);
        if (c.fileSizeLimit) {
            // Only the soft limit is lowered; a lowered hard limit could not be raised again
            // without privileges. At 65536 bytes it is too small for even one sound, as 96000
            // stereo frames exceed it at one byte a sample.
            const rlimit limited{64 * 1024, before.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        // A write past the limit raises SIGXFSZ, which ends a process by default; when it is
        // ignored the write fails with "File too large" and the tool can report it. That case
        // keeps the rights of the test, since it has to create "deep" in the scratch folder.
        const ToolRun run = runOmbrel(
            {"demo", folder / c.folder},
            ToolLaunch{.tool = tool,
                       .ignoredSignals = c.fileSizeLimit ? "XFSZ" : "",
                       .unprivileged = !c.fileSizeLimit});
        // The limit is lifted before the checks, so it cannot affect anything the test process
        // writes afterwards.
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    std::filesystem::permissions(folder / "locked", std::filesystem::perms(0755));
    // "deep" must be gone along with its contents, while "locked", which the demo did not make,
    // must stay.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"locked"});
    EXPECT_TRUE(std::filesystem::is_empty(folder / "locked"));
}

// Each test gets its own fixture object and so its own scratch folder; files are referred to by
// bare name and joined to it here.
class Compare : public ::testing::Test {
protected:
    void write(const std::string& name, std::vector<float> samples, int channels = 1)
    {
        writeSound(folder / name, {channels, 44100, kFloatWav, std::move(samples)});
    }
    ToolRun compare(const std::string& a, const std::string& b)
    {
        return runOmbrel({"compare", folder / a, folder / b});
    }
    ScratchFolder folder;
};

TEST_F(Compare, CountsSamplesWhoseBitsDiffer)
{
    std::vector<float> signal = testSignal(200000, 5);  // longer than one read
    write("a.wav", signal);
    write("same.wav", signal);
    // Two kinds of change are made side by side: a flipped sign, then a step to the neighbouring
    // float, the smallest difference there can be. Both must count as one sample each.
    signal[150000] = -signal[150000];
    signal[150001] = std::nextafter(signal[150001], 2.0f);
    write("two.wav", signal);
    // 0.0f and -0.0f compare equal as numbers but differ in the sign bit, so all ten samples must
    // be counted.
    std::vector<float> zeros(10, 0.0f), negativeZeros(10, -0.0f);
    write("zeros.wav", zeros);
    write("negative-zeros.wav", negativeZeros);
    // This is cut from the changed signal, so it is compared with two.wav below; the three missing
    // frames are then the only difference.
    write("shorter.wav", std::vector<float>(signal.begin(), signal.end() - 3));
    // 20 values in two channels are 10 frames, the length of zeros.wav, so only the channel count
    // sets the two apart.
    write("stereo.wav", std::vector<float>(20, 0.0f), 2);

    const ToolRun same = compare("a.wav", "same.wav");
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "differing samples: 0\n");
    const ToolRun two = compare("a.wav", "two.wav");
    EXPECT_EQ(two.status, 1);
    // The file is mono, so the frame number equals the index changed above, counted from 0.
    EXPECT_NE(two.out.find("differing samples: 2\nfirst difference at frame 150000"),
              std::string::npos)
        << two.out;
    EXPECT_EQ(compare("zeros.wav", "negative-zeros.wav").out.rfind("differing samples: 10\n", 0),
              0u);
    // Samples that exist in only one file count as differing: 200000 - 199997 = 3.
    const ToolRun shorter = compare("two.wav", "shorter.wav");
    EXPECT_EQ(shorter.status, 1);
    EXPECT_NE(shorter.out.find("differing samples: 3\nlengths: 200000 and 199997 frames\n"),
              std::string::npos)
        << shorter.out;
    const ToolRun layout = compare("zeros.wav", "stereo.wav");
    EXPECT_EQ(layout.status, 1);
    // With different layouts no samples are counted; the two formats are reported instead.
    EXPECT_EQ(layout.out, "differ: 1 channel at 44100 Hz against 2 channels at 44100 Hz\n");
    const ToolRun missing = compare("a.wav", "missing.wav");
    // Status 2 keeps an unreadable file apart from files that differ, which give 1.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("ombrel compare: cannot read"), std::string::npos);
}

TEST(ThirdParty, RenderThroughAnLspDelayIsTheInputDelayed)
{
    REQUIRE_MODULE(kLspDelay);
    const ScratchFolder folder;
    const std::vector<float> left = testSignal(5000, 6), right = testSignal(5000, 7);
    Sound input{2, 44100, kFloatWav, {}};
    // The channels are interleaved as the file needs them. Only the left is clamped to ±1; the
    // right keeps whatever testSignal gives.
    for (std::size_t i = 0; i < left.size(); ++i)
        // The module flushes subnormal numbers to zero; ours are left out.
        for (float x : {std::clamp(left[i], -1.0f, 1.0f), right[i]})
            input.samples.push_back(std::fabs(x) < 1e-30f ? 0.0f : x);
    writeSound(folder / "in.wav", input);
    // 5000 frames are 16 blocks of 300 and one of 200, so the delayed samples must be carried
    // across block borders and into a shorter last block.
    const ToolRun run = runOmbrel({"render", folder / "in.wav", folder / "out.wav", "--plugin",
                                   kLspDelay, "--param", "samp=0.001", "--block", "300"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Sound output = readSound(folder / "out.wav");
    // The output is as long as the input, so the last ten input frames are pushed past its end and
    // do not appear.
    ASSERT_EQ(output.frames(), input.frames());
    // Output frame 10 must equal input frame 0, and the ten frames before it are silence.
    for (std::size_t i = 0; i < output.frames(); ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(output.samples[2 * i + c], i < 10 ? 0.0f : input.samples[2 * (i - 10) + c])
                << i;
}

TEST(ThirdParty, HostAnswersAModuleThatAsksForRateAndBlockSize)
{
    REQUIRE_MODULE(kDpfEq);
    const ScratchFolder folder;
    // The file's rate of 48000 and the block size given to the tool are the values the module must
    // receive when it asks.
    writeSound(folder / "in.wav", {1, 48000, kFloatWav, testSignal(3000, 8)});
    const ToolRun run = runOmbrel({"render", folder / "in.wav", folder / "out.wav", "--plugin",
                                   kDpfEq, "--block", "64", "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The module passes whatever it likes as `opt`; the answers are what count.
    for (const char* answer : {R"(audioMasterVersion index 0 value 0 opt \S+ -> 2400\n)",
                               R"(audioMasterGetSampleRate index 0 value 0 opt \S+ -> 48000\n)",
                               R"(audioMasterGetBlockSize index 0 value 0 opt \S+ -> 64\n)"})
        EXPECT_TRUE(std::regex_search(run.err, std::regex(answer))) << answer << run.err;
    // 3000 frames are 46 blocks of 64 and a rest of 56, and the rest must be written too.
    EXPECT_EQ(readSound(folder / "out.wav").frames(), 3000u);
}

}  // namespace
}  // namespace ombrel::test
