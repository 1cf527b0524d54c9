/*
 * Writes a file under a temporary name beside its target and renames it into place once complete,
 * so that readers of the target name do not see a half-written file. The constructor checks the
 * target, creates the temporary file and records its path in a global slot; commit closes, renames
 * and frees the slot. Without a commit, the destructor deletes the temporary file, and the signal
 * handler does the same from the slots when the process is killed by a signal it handles.
 */
#include "tools/ombrel/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

// Temporary files the signal handler removes: fixed storage, because the
// handler may use nothing that allocates.
constexpr int kSlots = 4;
constexpr std::size_t kPathMax = 4096;
std::array<std::array<char, kPathMax>, kSlots> pendingPaths{};
std::array<std::atomic<bool>, kSlots> pendingUsed{};

extern "C" void removePendingAndDie(int signalNumber)
{
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i].load())
            unlink(pendingPaths[i].data());
    // With the default action restored, raising the signal again ends the process by that signal,
    // so its parent sees the true cause.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void installHandlers()
{
    // A static local is initialised once, so later files do not install the handlers again.
    static const bool installed = [] {
        for (int signalNumber :
             {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(signalNumber, removePendingAndDie);
        return true;
    }();
    (void)installed;
}

int claimSlot(const std::string& path)
{
    if (path.size() >= kPathMax)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (pendingUsed[i].load())
            continue;
        // The path is copied, terminator included, before the flag is set, so the handler does not
        // unlink a half-copied name.
        std::memcpy(pendingPaths[i].data(), path.c_str(), path.size() + 1);
        pendingUsed[i].store(true);
        return i;
    }
    // Without a slot the file is still written and committed; only the removal on a signal is
    // lost.
    return -1;
}

void releaseSlot(int slot)
{
    if (slot >= 0)
        pendingUsed[slot].store(false);
}

std::string folderOf(const std::string& path)
{
    // "out/a.wav" gives "out", "/a.wav" gives "/" and "a.wav" gives ".".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void AtomicFile::checkTarget(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        throw ToolError("cannot write '" + path + "': not a file name");
    struct stat status { };
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw ToolError("cannot write " + path + ": it is a folder");
    // The folder is checked too, so that a command fails before its work
    // rather than when it writes the result.
    const std::string folder = folderOf(path);
    if (stat(folder.c_str(), &status) != 0)
        throw ToolError("cannot write " + path + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        throw ToolError("cannot write " + path + ": " + folder + " is not a folder");
    // Creating and renaming entries needs write and search permission on the folder, not on an
    // existing target.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw ToolError("cannot write " + path + ": " + std::strerror(errno));
}

AtomicFile::AtomicFile(const std::string& path) : path_(path)
{
    checkTarget(path);
    installHandlers();
    // The same folder means the same file system, which rename needs. mkstemp replaces the X's in
    // place, so pattern then holds the real name.
    std::string pattern = folderOf(path) + "/." + nameOf(path) + ".XXXXXX";
    descriptor_ = mkstemp(pattern.data());
    if (descriptor_ < 0)
        throw ToolError("cannot write " + path + ": " + std::strerror(errno));
    temporary_ = pattern;
    slot_ = claimSlot(temporary_);
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 turns 0666
    // into 0644.
    umask(mask);
    fchmod(descriptor_, 0666 & ~mask);
}

AtomicFile::~AtomicFile()
{
    if (descriptor_ >= 0)
        close(descriptor_);
    if (!committed_)
        unlink(temporary_.c_str());
    releaseSlot(slot_);
}

int AtomicFile::releaseDescriptor()
{
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

void AtomicFile::commit()
{
    if (descriptor_ >= 0) {
        const int descriptor = releaseDescriptor();
        // close can report a write error that came late, so it runs before the rename, while the
        // old target is still untouched.
        if (close(descriptor) != 0)
            throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw ToolError("cannot write " + path_ + ": " + std::strerror(errno));
    committed_ = true;
    releaseSlot(slot_);
    // Forgetting the slot keeps the destructor from freeing it after another file has claimed it.
    slot_ = -1;
}

void AtomicFile::writeText(const std::string& path, const std::string& text)
{
    AtomicFile file(path);
    std::size_t written = 0;
    while (written < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = write(file.descriptor(), text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ToolError("cannot write " + path + ": " + std::strerror(errno));
        }
        written += static_cast<std::size_t>(n);
    }
    file.commit();
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first {
    }, second{};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace ombrel::tool
