#pragma once

#include <string>

namespace ombrel::tool {

// A file that appears under its name only when complete: it is written as
// a temporary file `.NAME.XXXXXX` in the same folder and renamed by
// `commit()`. Until then the destructor, or any terminating signal that can
// be caught (a crashing module included), removes the temporary file.
//
// A symbolic link is written through: the file it leads to is the one
// replaced, and the temporary file goes beside that one. A file replaced
// keeps its mode and owner.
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

    // An error unless `path` names a file the user could write: a new file
    // in a folder they can write to, or a regular file of theirs they could
    // open for writing.
    static void checkTarget(const std::string& path);
    // Writes a whole text file this way.
    static void writeText(const std::string& path, const std::string& text);

private:
    std::string path_;
    std::string target_;
    std::string temporary_;
    int descriptor_ = -1;
    int slot_ = -1;
    bool committed_ = false;
};

// The same file, by device and inode, if both exist.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace ombrel::tool
