#include "tools/ombrel/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

// Temporary files the signal handler removes: fixed storage, because the
// handler may use nothing that allocates.
constexpr int kSlots = 4;
constexpr std::size_t kPathMax = 4096;
std::array<std::array<char, kPathMax>, kSlots> pendingPaths{};
std::array<std::atomic<bool>, kSlots> pendingUsed{};

// The handler is reset on entry and the signal not held back, so that
// raising it again ends the process as the signal itself would have.
extern "C" void removePendingAndDie(int signalNumber)
{
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i].load())
            unlink(pendingPaths[i].data());
    std::raise(signalNumber);
}

// Every signal whose default is to end the process; SIGKILL cannot be caught.
// One the tool was started with ignored (as `nohup` ignores SIGHUP) stays so.
void installHandlers()
{
    static const bool installed = [] {
        std::vector<int> terminating = {
            SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
            SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGXCPU, SIGXFSZ,
            SIGVTALRM, SIGPROF, SIGIO, SIGSYS,
#ifdef SIGSTKFLT
            SIGSTKFLT,
#endif
#ifdef SIGPWR
            SIGPWR,
#endif
        };
        for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime)
            terminating.push_back(realTime);
        struct sigaction action { };
        action.sa_handler = removePendingAndDie;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (int signalNumber : terminating) {
            struct sigaction before { };
            if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
                sigaction(signalNumber, &action, nullptr);
        }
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

// Whether the file that replaces one with this status can be given its
// owner and group: root can give any, a user only theirs and their groups.
bool ownerCanBeKept(const struct stat& existing)
{
    if (geteuid() == 0)
        return true;
    if (existing.st_uid != geteuid())
        return false;
    if (existing.st_gid == getegid())
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(count, 0), existing.st_gid) !=
           groups.begin() + std::max(count, 0);
}

ToolError cannotWrite(const std::string& path, const std::string& reason)
{
    return ToolError("cannot write " + path + ": " + reason);
}

// The file `path` leads to through its symbolic links, whether it exists
// or not (a link may name a file still to be made).
std::string linkTarget(const std::string& path)
{
    constexpr int kMostLinks = 40;  // as the kernel follows at most
    std::string target = path;
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat status { };
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return target;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error)
            throw cannotWrite(path, error.message());
        target = next.is_absolute() ? next.string() : folderOf(target) + "/" + next.string();
    }
    throw cannotWrite(path, std::strerror(ELOOP));
}

// Checks that `path` could be written, as `AtomicFile::checkTarget` says,
// and gives the file to replace, and its status if it exists.
std::string checkedTarget(const std::string& path, struct stat& existing, bool& exists)
{
    if (path.empty() || path.back() == '/')
        throw ToolError("cannot write '" + path + "': not a file name");
    const std::string target = linkTarget(path);
    exists = stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            throw cannotWrite(path, "it is a folder");
        // Renaming over a device or a pipe would replace it, not write to it.
        if (!S_ISREG(existing.st_mode))
            throw cannotWrite(path, "not a regular file");
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            throw cannotWrite(path, std::strerror(errno));
        if (!ownerCanBeKept(existing))
            throw cannotWrite(path, "it belongs to another user or group, and would become yours");
    }
    // The folder is checked too, so that a command fails before its work
    // rather than when it writes the result.
    const std::string folder = folderOf(target);
    struct stat status { };
    if (stat(folder.c_str(), &status) != 0)
        throw cannotWrite(path, std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        throw cannotWrite(path, folder + " is not a folder");
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw cannotWrite(path, std::strerror(errno));
    return target;
}

}  // namespace

void AtomicFile::checkTarget(const std::string& path)
{
    struct stat existing { };
    bool exists = false;
    checkedTarget(path, existing, exists);
}

AtomicFile::AtomicFile(const std::string& path) : path_(path)
{
    struct stat existing { };
    bool exists = false;
    target_ = checkedTarget(path, existing, exists);
    installHandlers();
    std::string pattern = folderOf(target_) + "/." + nameOf(target_) + ".XXXXXX";
    descriptor_ = mkstemp(pattern.data());
    if (descriptor_ < 0)
        throw cannotWrite(path, std::strerror(errno));
    temporary_ = pattern;
    slot_ = claimSlot(temporary_);
    if (exists) {
        // Owner first: a change of owner clears the set-ID bits.
        if (fchown(descriptor_, existing.st_uid, existing.st_gid) != 0 ||
            fchmod(descriptor_, existing.st_mode & 07777) != 0) {
            const std::string reason = std::strerror(errno);
            close(descriptor_);
            unlink(temporary_.c_str());
            releaseSlot(slot_);
            throw cannotWrite(path, "cannot keep its owner and mode: " + reason);
        }
    } else {
        // mkstemp makes the file private; give it the mode a new file would get.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(descriptor_, 0666 & ~mask);
    }
}

AtomicFile::~AtomicFile()
{
    if (descriptor_ >= 0)
        close(descriptor_);
    if (!committed_ && !temporary_.empty())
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
        if (close(descriptor) != 0)
            throw cannotWrite(path_, std::strerror(errno));
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw cannotWrite(path_, std::strerror(errno));
    committed_ = true;
    releaseSlot(slot_);
    slot_ = -1;
}

void AtomicFile::writeText(const std::string& path, const std::string& text)
{
    AtomicFile file(path);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(file.descriptor(), text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw cannotWrite(path, std::strerror(errno));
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
