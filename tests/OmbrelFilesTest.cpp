// What `ombrel` does to the files and streams around it: the output file it
// replaces, its standard output, a render cut off by a signal, and an input
// cut short.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/ToolHarness.h"

namespace ombrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

std::string contentsOf(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct stat statusOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

mode_t modeOf(const fs::path& path)
{
    return statusOf(path).st_mode & 07777;
}

// Every name in a folder and the folders below it, hidden ones too.
std::vector<std::string> everything(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string fakeModule(const std::string& name)
{
    return std::string(OMBREL_FAKE_MODULE_DIR) + "/Fake" + name + ".so";
}

// A folder of the unprivileged test user's, with copies of the tool and its
// module that the user can run whatever the build folder's rights, and an
// input of theirs.
class OutputFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = unprivilegedUnavailable(); !why.empty()) {
            if (std::getenv("CI"))
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        tool = unprivilegedToolIn(folder.path());
        writeSound(folder / "in.wav", {2, 44100, kFloatWav, std::vector<float>(2000, 0.25f)});
        own(folder.path());
        own(folder / "in.wav");
    }
    // Gives a file or link to the test user, as if they had made it.
    void own(const fs::path& path) const
    {
        const TestUser user = unprivilegedUser();
        ASSERT_EQ(lchown(path.c_str(), user.uid, user.gid), 0) << path;
    }
    void write(const fs::path& path, const std::string& text, mode_t mode) const
    {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms(mode));
        own(path);
    }
    void link(const std::string& target, const fs::path& path) const
    {
        fs::create_symlink(target, path);
        own(path);
    }
    ToolRun render(const std::string& out, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> words = {"render", "in.wav", out, "--quiet"};
        words.insert(words.end(), extra.begin(), extra.end());
        return runOmbrel(words, {.folder = folder.path(),
                                 .tool = tool,
                                 .unprivileged = true});
    }
    ScratchFolder folder;
    fs::path tool;
};

// A file the user could not open for writing is refused in one line before
// any work (the module given here does not even exist), and left as it was,
// as `cp` and `sox` leave it.
TEST_F(OutputFile, RefusesWhatTheUserCouldNotWriteBeforeAnyWork)
{
    write(folder / "keep.wav", "precious\n", 0444);
    link("keep.wav", folder / "to-keep.wav");
    ASSERT_EQ(mkfifo((folder / "pipe.wav").c_str(), 0644), 0);
    own(folder / "pipe.wav");
    link("/dev/null", folder / "null.wav");
    struct Case {
        std::string out;
        std::string says;
    };
    std::vector<Case> cases = {
        {"keep.wav", "Permission denied"},
        {"to-keep.wav", "Permission denied"},
        {"pipe.wav", "not a regular file"},
        {"null.wav", "not a regular file"},
    };
    // Only root can make a file of another user's that this user may write.
    if (geteuid() == 0) {
        std::ofstream(folder / "shared.wav") << "theirs\n";
        fs::permissions(folder / "shared.wav", fs::perms(0666));
        cases.push_back(
            {"shared.wav", "it belongs to another user or group, and would become yours"});
    }
    const std::vector<std::string> before = everything(folder.path());
    for (const Case& c : cases) {
        const ToolRun run = render(c.out, {"--plugin", "absent.so"});
        SCOPED_TRACE(c.out);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "ombrel render: cannot write " + c.out + ": " + c.says + "\n");
        EXPECT_EQ(everything(folder.path()), before);
    }
    EXPECT_EQ(contentsOf(folder / "keep.wav"), "precious\n");
    EXPECT_EQ(modeOf(folder / "keep.wav"), 0444u);
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.wav"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A link is written through to the file it leads to, existing or not, and
// stays a link; the temporary file goes beside the target, so the link's own
// folder, which the user cannot write, is never touched.
TEST_F(OutputFile, WritesThroughASymbolicLinkBesideItsTarget)
{
    fs::create_directory(folder / "data");
    own(folder / "data");
    write(folder / "data" / "take.wav", "old take\n", 0640);
    fs::create_directory(folder / "links");
    link("../data/take.wav", folder / "links" / "take.wav");
    link("../data/fresh.wav", folder / "links" / "fresh.wav");
    link("take.wav", folder / "links" / "chain.wav");
    link(fs::absolute(folder / "data" / "far.wav"), folder / "links" / "far.wav");
    fs::permissions(folder / "links", fs::perms(0555));
    const mode_t mask = umask(0);
    umask(mask);
    const struct {
        std::string link;
        std::string target;
        mode_t mode;
    } cases[] = {
        {"take.wav", "take.wav", 0640},
        {"fresh.wav", "fresh.wav", 0666 & ~mask},
        {"chain.wav", "take.wav", 0640},
        {"far.wav", "far.wav", 0666 & ~mask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = folder / "links" / c.link;
        const fs::path pointsTo = fs::read_symlink(link);
        const ToolRun run = render("links/" + c.link);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), pointsTo);
        EXPECT_EQ(readSound(folder / "data" / c.target).frames(), 1000u);
        EXPECT_EQ(modeOf(folder / "data" / c.target), c.mode);
    }
    EXPECT_EQ(everything(folder / "data"),
              (std::vector<std::string>{"far.wav", "fresh.wav", "take.wav"}));
    EXPECT_EQ(everything(folder / "links"),
              (std::vector<std::string>{"chain.wav", "far.wav", "fresh.wav", "take.wav"}));
    fs::permissions(folder / "links", fs::perms(0755));
}

// The file that replaces one keeps its mode (a render does not make a 0640
// file 0644) ...
TEST_F(OutputFile, KeepsTheModeOfTheFileItReplaces)
{
    for (mode_t mode : {0600u, 0640u, 0664u, 0604u}) {
        SCOPED_TRACE(mode);
        write(folder / "out.wav", "before\n", mode);
        const ToolRun run = render("out.wav");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readSound(folder / "out.wav").frames(), 1000u);
        EXPECT_EQ(modeOf(folder / "out.wav"), mode);
        EXPECT_EQ(statusOf(folder / "out.wav").st_uid, unprivilegedUser().uid);
    }
}

// ... and its owner and group: root rendering over a user's file leaves it
// the user's.
TEST_F(OutputFile, KeepsTheOwnerOfTheFileItReplaces)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can render over another user's file";
    write(folder / "theirs.wav", "before\n", 0640);
    const ToolRun run = runOmbrel({"render", "in.wav", "theirs.wav", "--quiet"}, folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const struct stat status = statusOf(folder / "theirs.wav");
    EXPECT_EQ(status.st_uid, unprivilegedUser().uid);
    EXPECT_EQ(status.st_gid, unprivilegedUser().gid);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A write to standard output that fails is one line and a failure for every
// command; the work done stays done (a rendered file is complete).
TEST(StandardOutput, AFailedWriteIsOneLineAndAFailure)
{
    const ScratchFolder folder;
    writeSound(folder / "a.wav", {1, 44100, kFloatWav, std::vector<float>(100, 0.5f)});
    writeSound(folder / "b.wav", {1, 44100, kFloatWav, std::vector<float>(100, 0.25f)});
    const std::string full = ": cannot write to standard output: No space left on device\n";
    const struct {
        std::vector<std::string> words;
        int status;
        std::string says;
    } cases[] = {
        {{"info"}, 1, "ombrel info" + full},
        {{"info", "--json"}, 1, "ombrel info" + full},
        {{"analyze", "--rate", "8000"}, 1, "ombrel analyze" + full},
        {{"version"}, 1, "ombrel version" + full},
        {{"--version"}, 1, "ombrel version" + full},
        {{"help"}, 1, "ombrel help" + full},
        {{"render", "--help"}, 1, "ombrel help" + full},
        {{"compare", "a.wav", "a.wav"}, 2, "ombrel compare" + full},
        {{"compare", "a.wav", "b.wav"}, 2, "ombrel compare" + full},
        {{"render", "a.wav", "out.wav"}, 1, "ombrel render" + full},
        {{"demo", "demo"}, 1, "ombrel demo" + full},
        // A command that fails on its own says only why, as it would anyway.
        {{"version", "--plugin", "absent.so"}, 1, ""},
        {{"info", "--plugin", "absent.so"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const ToolRun run =
            runOmbrel(c.words, {.folder = folder.path(), .standardOutput = "/dev/full"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.says.empty() ? runOmbrel(c.words, folder.path()).err : c.says);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(readSound(folder / "out.wav").frames(), 100u);
    EXPECT_TRUE(fs::exists(folder / "demo" / "split-wet.wav"));
}

// A reader that stops early, as `ombrel info | head -1` does, had what it
// asked for: no message, whether SIGPIPE ends the tool or was left ignored.
TEST(StandardOutput, AReaderThatHasGoneIsNoError)
{
    const ScratchFolder folder;
    writeSound(folder / "a.wav", {1, 44100, kFloatWav, std::vector<float>(100, 0.5f)});
    const struct {
        std::vector<std::string> words;
        int status;
    } cases[] = {
        {{"info"}, 0},
        {{"info", "--json"}, 0},
        {{"help"}, 0},
        {{"compare", "a.wav", "a.wav"}, 0},
        {{"render", "a.wav", "out.wav"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const ToolRun ignored = runOmbrel(
            c.words, {.folder = folder.path(), .readerGone = true, .ignoredSignals = "PIPE"});
        EXPECT_EQ(ignored.status, c.status);
        EXPECT_EQ(ignored.err, "");
        const ToolRun ended = runOmbrel(c.words, {.folder = folder.path(), .readerGone = true});
        EXPECT_EQ(ended.status, 128 + SIGPIPE);
        EXPECT_EQ(ended.err, "");
    }
}

// Core files are not what these tests look at.
class Interrupted : public ::testing::Test {
protected:
    void SetUp() override
    {
        getrlimit(RLIMIT_CORE, &core_);
        rlimit none = core_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
        writeSound(folder / "mono.wav", {1, 44100, kFloatWav, std::vector<float>(200000, 0.5f)});
    }
    void TearDown() override { setrlimit(RLIMIT_CORE, &core_); }
    ScratchFolder folder;
    rlimit core_{};
};

// A signal in the middle of a render, from the module or from outside,
// leaves neither OUT nor its temporary file, and ends the tool as the signal
// does.
TEST_F(Interrupted, EveryCatchableSignalLeavesNoTemporaryFile)
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS,
                             SIGRTMIN}) {
        SCOPED_TRACE(signalNumber);
        const ToolRun run =
            runOmbrel({"render", "mono.wav", "out.wav", "--block", "100", "--plugin",
                       fakeModule("TerminatedInProcess")},
                      {.folder = folder.path(),
                       .environment = {"OMBREL_FAKE_SIGNAL=" + std::to_string(signalNumber)}});
        EXPECT_EQ(run.status, 128 + signalNumber) << run.err;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"mono.wav"});
    }
}

// `ulimit -f`: the write past the limit raises SIGXFSZ.
TEST_F(Interrupted, AFileSizeLimitLeavesNoTemporaryFile)
{
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = 300000;
    setrlimit(RLIMIT_FSIZE, &limited);
    const ToolRun run = runOmbrel({"render", "mono.wav", "out.wav"}, folder.path());
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(run.status, 128 + SIGXFSZ) << run.err;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"mono.wav"});
}

// A signal the tool was started with ignored, as `nohup` ignores SIGHUP,
// stays ignored: the render goes on to the end.
TEST_F(Interrupted, ASignalIgnoredAtTheStartStaysIgnored)
{
    const ToolRun run =
        runOmbrel({"render", "mono.wav", "out.wav", "--quiet", "--plugin",
                   fakeModule("TerminatedInProcess")},
                  {.folder = folder.path(),
                   .ignoredSignals = "HUP",
                   .environment = {"OMBREL_FAKE_SIGNAL=" + std::to_string(SIGHUP)}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readSound(folder / "out.wav").samples, std::vector<float>(200000, 0.5f));
}

// A file whose header promises more frames than it holds renders what it
// holds, says how many of how many on standard error, quiet or not, and
// exits 0.
TEST(CutShortInput, SaysHowManyFramesWereReadOfThosePromised)
{
    const ScratchFolder folder;
    constexpr std::size_t kPromised = 132300;
    const struct {
        std::string name;
        int format;
        int channels;
    } cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
        {"float.wav", kFloatWav, 1},
        {"pcm24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2},
        {"float.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, 1},
        {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
        {"float.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = static_cast<std::size_t>(c.channels) * kPromised;
        writeSound(folder / c.name,
                   {c.channels, 44100, c.format, std::vector<float>(samples, 0.1f)});
        const ToolRun whole = runOmbrel({"render", folder / c.name, folder / "whole.wav"});
        ASSERT_EQ(whole.status, 0) << whole.err;
        EXPECT_EQ(whole.err, "");

        // As `head -c 300001` cuts it, or somewhat more for the larger ones.
        const std::string bytes = contentsOf(folder / c.name);
        const std::size_t kept = c.name == "pcm16.wav" ? 300001 : bytes.size() * 57 / 100;
        std::ofstream(folder / ("cut-" + c.name), std::ios::binary) << bytes.substr(0, kept);
        for (const bool quiet : {false, true}) {
            std::vector<std::string> words = {"render", "cut-" + c.name, "out.wav"};
            if (quiet)
                words.push_back("--quiet");
            const ToolRun cut = runOmbrel(words, folder.path());
            ASSERT_EQ(cut.status, 0) << cut.err;
            const std::size_t read = readSound(folder / "out.wav").frames();
            EXPECT_GT(read, 0u);
            EXPECT_LT(read, kPromised);
            EXPECT_EQ(cut.err, "ombrel render: warning: read " + std::to_string(read) + " of the " +
                                   std::to_string(kPromised) + " frames cut-" + c.name +
                                   " promises\n");
            if (c.name == "pcm16.wav") {
                EXPECT_EQ(read, 74989u);
            }
        }
    }
}

// A WAV file written to a pipe cannot go back to its header, and leaves there
// a size that stands for "unknown": it promises nothing, and is no warning.
TEST(CutShortInput, AStreamedHeaderPromisesNothing)
{
    const ScratchFolder folder;
    writeSound(folder / "whole.wav",
               {2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::vector<float>(2000, 0.1f)});
    const std::string whole = contentsOf(folder / "whole.wav");
    for (const std::uint32_t unknown : {0xFFFFFFFFu, 0x7FFFF000u}) {
        SCOPED_TRACE(unknown);
        std::string streamed = whole;
        const std::size_t data = streamed.find("data");
        ASSERT_NE(data, std::string::npos);
        for (std::size_t at : {std::size_t{4}, data + 4})
            for (int byte = 0; byte < 4; ++byte)
                streamed[at + byte] = static_cast<char>((unknown >> (8 * byte)) & 0xFF);
        std::ofstream(folder / "streamed.wav", std::ios::binary) << streamed;
        const ToolRun run =
            runOmbrel({"render", "streamed.wav", "out.wav", "--quiet"}, folder.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readSound(folder / "out.wav").frames(), 1000u);
    }
}

}  // namespace
}  // namespace ombrel::test
