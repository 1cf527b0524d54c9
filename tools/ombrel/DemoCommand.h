#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// `ombrel demo [DIR]`: built-in material rendered dry and through the
// module into DIR, with its levels before and after, and the module's delay.
int demoCommand(const std::vector<std::string>& words);

}  // namespace ombrel::tool
