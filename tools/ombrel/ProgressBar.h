#pragma once

#include <chrono>
#include <cstdint>

namespace ombrel::tool {

// A bar on standard error, shown only when that is a terminal and the job
// has run for more than a second.
class ProgressBar {
public:
    ProgressBar(std::int64_t total, bool allowed);
    ~ProgressBar();
    void update(std::int64_t done);
    void finish();  // clears the bar from the terminal

private:
    using Clock = std::chrono::steady_clock;

    std::int64_t total_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point started_ = Clock::now();
    Clock::time_point drawn_{};
};

}  // namespace ombrel::tool
