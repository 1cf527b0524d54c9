/*
 * Notes which folders and files are absent before creating the folders, so that undoing touches
 * those alone. The constructor fills both lists and checks the targets and the free space. The
 * destructor goes through the lists unless keep() was called.
 */
#include "tools/ombrel/DemoFolder.h"

#include <cstdio>

#include "tools/ombrel/AtomicFile.h"
#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

std::string megabytes(std::uintmax_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

DemoFolder::DemoFolder(std::filesystem::path path, const std::vector<std::string>& names,
                       std::uintmax_t bytes)
    : path_(std::move(path))
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Must run before create_directories, which would hide what was missing. With only a present,
    // a/b/c records a/b/c, then a/b; a dangling symlink counts as present.
    for (fs::path missing = path_; !missing.empty() && !fs::exists(fs::symlink_status(missing));
         missing = missing.parent_path())
        madeFolders_.push_back(missing);
    try {
        fs::create_directories(path_, error);
        if (error || !fs::is_directory(path_))
            throw ToolError("cannot make the folder " + path_.string() +
                            (error ? ": " + error.message() : ": a file is in the way"));
        for (const std::string& name : names) {
            AtomicFile::checkTarget((path_ / name).string());
            if (!fs::exists(fs::symlink_status(path_ / name)))
                newFiles_.push_back(path_ / name);
        }
        // If the free space cannot be read, the check is skipped rather than failing the demo.
        const fs::space_info space = fs::space(path_, error);
        if (!error && space.available < bytes)
            throw ToolError("no room for the demo in " + path_.string() + ": it writes " +
                            megabytes(bytes) + ", and " + megabytes(space.available) +
                            " are free");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the cleanup happens here.
        removeWhatWasMade();
        throw;
    }
}

DemoFolder::~DemoFolder()
{
    if (!kept_)
        removeWhatWasMade();
}

void DemoFolder::removeWhatWasMade()
{
    std::error_code ignored;
    // Files go first, since remove() refuses a folder that is not empty.
    for (const std::filesystem::path& file : newFiles_)
        std::filesystem::remove(file, ignored);
    // Each only if empty: something else may have come into it meanwhile.
    for (const std::filesystem::path& folder : madeFolders_)
        std::filesystem::remove(folder, ignored);
}

}  // namespace ombrel::tool
