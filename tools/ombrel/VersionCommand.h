#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// `ombrel version` (or `--version`): this tool's version, then the name and
// vendor version of the module it would load.
int versionCommand(const std::vector<std::string>& words);

}  // namespace ombrel::tool
