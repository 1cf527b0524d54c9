/*
 * Runs the `ombrel` tool as a child process and hands back its exit code and output, with helpers
 * for sound files and temporary folders. A launch is built in layers: file actions set up the
 * streams and the working folder, attributes reset signals, and a word list puts optional wrapper
 * commands before the tool. Output goes through files in a scratch folder, read once the child has
 * ended. Failures to set up or start a run, or to open a sound, are thrown as
 * `std::runtime_error`, while the tool's own failure is only a status.
 */
#include "tests/ToolHarness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace ombrel::test {

namespace {

// A file that cannot be opened gives an empty string, so a run whose standard output went
// elsewhere reports empty `out`.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

constexpr char kSetpriv[] = "/usr/bin/setpriv";

}  // namespace

TestUser unprivilegedUser()
{
    if (geteuid() == 0)
        return {65534, 65534};
    return {geteuid(), getegid()};
}

std::string unprivilegedUnavailable()
{
    if (geteuid() == 0 && access(kSetpriv, X_OK) != 0)
        return std::string(kSetpriv) + " (util-linux) is missing, to run as a user who is not root";
    return {};
}

std::filesystem::path unprivilegedToolIn(const std::filesystem::path& folder)
{
    std::filesystem::create_directory(folder / "bin");
    // `copy_file` throws if the target exists, so a folder can be prepared only once.
    std::filesystem::copy_file(OMBREL_TOOL_PATH, folder / "bin" / "ombrel");
    std::filesystem::copy_file(OMBREL_MODULE_PATH, folder / "bin" / "OmbrelDemo.so");
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    return folder / "bin" / "ombrel";
}

ToolRun runOmbrel(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    return runOmbrel(arguments, ToolLaunch{.folder = folder});
}

ToolRun runOmbrel(const std::vector<std::string>& arguments, const ToolLaunch& launch)
{
    const ScratchFolder streams;
    const std::string outPath = streams / "stdout", errPath = streams / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (launch.readerGone) {
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("cannot make a pipe");
        // With the reading end closed before the spawn, no process holds a reader, and the tool's
        // first write to the pipe meets SIGPIPE or EPIPE.
        close(pipeEnds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    } else {
        const std::string& out = launch.standardOutput.empty() ? outPath : launch.standardOutput;
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    // File actions run in the order added, so a relative `standardOutput` is opened from the
    // caller's folder, before this change of folder.
    if (!launch.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, launch.folder.c_str());
    // Signals as asked; the test runner's own dispositions are not the tool's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGPIPE, SIGHUP, SIGINT})
        sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> words;
    // Each wrapper replaces itself with the next command through exec, so the process waited for
    // below ends up as the tool. The order is setpriv, the shell, the launcher, then the tool.
    if (launch.unprivileged && geteuid() == 0) {
        const TestUser user = unprivilegedUser();
        words = {kSetpriv, "--reuid=" + std::to_string(user.uid),
                 "--regid=" + std::to_string(user.gid), "--clear-groups", "--"};
    }
    if (!launch.ignoredSignals.empty())
        words.insert(words.end(),
                     {"/bin/sh", "-c", "trap '' " + launch.ignoredSignals + "; exec \"$@\"", "sh"});
    // A cross-built tool runs under the emulator the tests run under.
    std::istringstream launcher(OMBREL_TOOL_LAUNCHER);
    for (std::string word; launcher >> word;)
        words.push_back(word);
    words.push_back(launch.tool.empty() ? OMBREL_TOOL_PATH : launch.tool);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into `words`, which must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.push_back(*variable);
    std::vector<std::string> added = launch.environment;
    for (std::string& variable : added)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    if (spawned != 0)
        throw std::runtime_error("cannot start ombrel");
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal is reported as a shell would: SIGPIPE, 13 on Linux, gives 141.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, slurp(outPath), slurp(errPath)};
}

std::string thirdPartyModule(const std::string& path)
{
    return std::filesystem::exists(path) ? path : std::string();
}

std::vector<float> Sound::channel(int index) const
{
    std::vector<float> result;
    // Takes every `channels`-th sample: with two channels, index 1 picks samples 1, 3, 5.
    // `channels` must be above zero, being the step.
    for (std::size_t i = static_cast<std::size_t>(index); i < samples.size();
         i += static_cast<std::size_t>(channels))
        result.push_back(samples[i]);
    return result;
}

Sound readSound(const std::filesystem::path& path)
{
    // libsndfile wants `format` zeroed before it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    Sound sound{info.channels, info.samplerate, info.format,
                std::vector<float>(static_cast<std::size_t>(info.frames * info.channels))};
    sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    return sound;
}

void writeSound(const std::filesystem::path& path, const Sound& sound)
{
    SF_INFO info{};
    info.channels = sound.channels;
    info.samplerate = sound.sampleRate;
    info.format = sound.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
    // `frames()` rounds down, so a partial last frame is not written: five samples in two channels
    // give two frames.
    sf_writef_float(file, sound.samples.data(), static_cast<sf_count_t>(sound.frames()));
    sf_close(file);
}

ScratchFolder::ScratchFolder()
{
    // `mkdtemp` replaces the X's in place, so the string must be writable and holds the real name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "ombrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The overload taking an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ombrel::test
