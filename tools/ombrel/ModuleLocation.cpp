/*
 * Picks the module's path, testing for existence only beside the executable; a requested or
 * installed path is returned unchecked.
 */
#include "tools/ombrel/ModuleLocation.h"

#include <unistd.h>

#include <array>

namespace ombrel::tool {

namespace {

std::string executableFolder()
{
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return ".";
    // readlink writes no terminator, so the length it returns bounds the text.
    const std::string executable(path.data(), static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

}  // namespace

std::string moduleLocation(const std::optional<std::string>& requested)
{
    if (requested)
        return *requested;
    const std::string folder = executableFolder();
    const std::string beside = folder + "/OmbrelDemo.so";
    if (access(beside.c_str(), F_OK) == 0)
        return beside;
    const std::string installed = OMBREL_INSTALLED_MODULE;
    // A relative install path is taken from the executable's folder, not the working directory.
    return installed.front() == '/' ? installed : folder + "/" + installed;
}

}  // namespace ombrel::tool
