#pragma once

#include <string>
#include <vector>

namespace ombrel::tool {

// `ombrel compare A B`: the number of samples whose bits differ. Exits 0
// when the files hold the same samples, 1 when they differ, 2 on an error.
int compareCommand(const std::vector<std::string>& words);

}  // namespace ombrel::tool
