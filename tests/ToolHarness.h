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

// Runs the built `ombrel` with these arguments, capturing both streams,
// in `folder` if one is given, and through `launcher` (a command that runs
// the words after it) if one is given.
ToolRun runOmbrel(const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder = {},
                  const std::vector<std::string>& launcher = {});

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
