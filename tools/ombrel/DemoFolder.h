#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ombrel::tool {

// The folder `demo` writes its files into. It is made, with any folders
// missing above it, and checked before any work: that each file can be
// written there and that there is room for `bytes`. Unless `keep()` is
// called, it is left as it was found: the files of these names that were
// not there before, and the folders made for them, are removed.
class DemoFolder {
public:
    DemoFolder(std::filesystem::path path, const std::vector<std::string>& names,
               std::uintmax_t bytes);
    ~DemoFolder();
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    void removeWhatWasMade();

    std::filesystem::path path_;
    std::vector<std::filesystem::path> madeFolders_;  // the deepest first
    std::vector<std::filesystem::path> newFiles_;
    bool kept_ = false;
};

}  // namespace ombrel::tool
