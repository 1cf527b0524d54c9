#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ombrel::test {

// The outcome of one run of the built `ombrel`.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// How a run starts, beyond its arguments.
struct ToolLaunch {
    std::filesystem::path folder{};          // the working folder, if given
    std::string tool{};                      // this copy of `ombrel`, else the built one
    std::string standardOutput{};            // opened as standard output (/dev/full), or captured
    bool readerGone = false;                 // standard output is a pipe its reader has closed
    std::string ignoredSignals{};            // ignored at the start, as `trap` names them ("PIPE")
    std::vector<std::string> environment{};  // NAME=VALUE, added to the tool's environment
    bool unprivileged = false;               // as `unprivilegedUser()`
};

// Runs `ombrel` with these arguments, capturing both streams (standard
// output unless the launch says otherwise), in `folder` if one is given.
ToolRun runOmbrel(const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder = {});
ToolRun runOmbrel(const std::vector<std::string>& arguments, const ToolLaunch& launch);

// A user who is not root, to see what root's rights would hide: nobody
// (65534) when the tests run as root, run as it through setpriv; else the
// user running the tests.
struct TestUser {
    unsigned uid;
    unsigned gid;
};
TestUser unprivilegedUser();
// Why runs as that user cannot be made here, or empty if they can.
std::string unprivilegedUnavailable();
// Copies the built tool and its module into FOLDER/bin, opens FOLDER to
// every user and returns the tool's copy, which that user can run whatever
// the rights of the folders above the build (a checkout only its owner may
// enter). Under an emulator this matters even where the kernel's exec gets
// through: the emulator opens the program as that user.
std::filesystem::path unprivilegedToolIn(const std::filesystem::path& folder);

// A third-party module from a Debian package; tests skip without it, but
// not in CI, where scripts/install-deps.sh --tests has installed it.
std::string thirdPartyModule(const std::string& path);

// Interleaved float frames and their layout, as libsndfile reads them.
struct Sound {
    int channels = 0;
    int sampleRate = 0;
    int format = 0;
    std::vector<float> samples;

    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
    std::vector<float> channel(int index) const;
};

Sound readSound(const std::filesystem::path& path);
void writeSound(const std::filesystem::path& path, const Sound& sound);

// A fresh empty folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

}  // namespace ombrel::test
