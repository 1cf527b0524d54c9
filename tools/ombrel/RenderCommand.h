#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// `ombrel render IN OUT [options]`: IN through the module into OUT.
int renderCommand(const std::vector<std::string>& words);

}  // namespace ombrel::tool
