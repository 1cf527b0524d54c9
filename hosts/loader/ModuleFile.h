#pragma once

#include <string>

namespace ombrel::hosts::loader {

// One plug-in module file loaded into this process, on Windows and on POSIX
// systems, as a host loads it; unloaded with the object. Whatever the module
// made must be gone before it is.
class ModuleFile {
public:
    // Loads the file at `path`, or throws std::runtime_error:
    // "cannot load module PATH: why".
    explicit ModuleFile(const std::string& path);
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // The module's own definition of `name`, or nullptr. A symbol that the
    // lookup finds in one of the libraries the module links does not count.
    void* symbol(const char* name) const;
    const std::string& path() const { return path_; }
    // What dlopen or LoadLibrary gave, for an entry that asks for it.
    void* handle() const { return handle_; }

private:
    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace ombrel::hosts::loader
