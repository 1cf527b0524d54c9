#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// `ombrel info [--json] [--param NAME=VALUE]...`: what a host sees of the module.
int infoCommand(const std::vector<std::string>& words);

}  // namespace ombrel::tool
