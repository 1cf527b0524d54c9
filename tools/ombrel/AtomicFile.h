#pragma once

#include <string>

namespace ombrel::tool {

// A file that appears under its name only when complete: it is written as
// a temporary file in the same folder and renamed by `commit()`. Until then
// the destructor, or a terminating signal (a crashing module included),
// removes the temporary file.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The open temporary file; it stays the caller's to close before commit.
    int descriptor() const { return descriptor_; }
    // Gives up the descriptor, for a writer that closes it itself.
    int releaseDescriptor();
    void commit();

    // An error unless `path` names a file that could be written.
    static void checkTarget(const std::string& path);
    // Writes a whole text file this way.
    static void writeText(const std::string& path, const std::string& text);

private:
    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
    int slot_ = -1;
    bool committed_ = false;
};

// The same file, by device and inode, if both exist.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace ombrel::tool
