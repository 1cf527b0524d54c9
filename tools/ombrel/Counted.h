#pragma once

#include <string>

namespace ombrel::tool {

// "1 channel", "2 channels", "0 samples".
inline std::string counted(long long count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace ombrel::tool
