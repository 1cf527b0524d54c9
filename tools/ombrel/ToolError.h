#pragma once

#include <stdexcept>
#include <string>

namespace ombrel::tool {

// A failure the user caused or can fix; main prints its text as one line.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) { }
};

}  // namespace ombrel::tool
