#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// `ombrel analyze [--rate HZ] [--plot FILE.svg] [--csv FILE]`: magnitude,
// phase and group delay of the module, measured from its impulse response.
int analyzeCommand(const std::vector<std::string>& words);

}  // namespace ombrel::tool
