#pragma once

#include <optional>
#include <string>

namespace ombrel::tool {

// The module to load: `--plugin PATH` if given, else OmbrelDemo.so beside
// this executable, else where `cmake --install` puts it.
std::string moduleLocation(const std::optional<std::string>& requested);

}  // namespace ombrel::tool
