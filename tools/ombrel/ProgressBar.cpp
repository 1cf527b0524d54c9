/*
 * Draws a progress bar on one terminal line by returning to its start and overwriting it.
 */
#include "tools/ombrel/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace ombrel::tool {

namespace {

constexpr int kWidth = 40;

}  // namespace

// A total of at least 1 keeps the division in update() defined for an empty job.
ProgressBar::ProgressBar(std::int64_t total, bool allowed)
    : total_(std::max<std::int64_t>(total, 1)), enabled_(allowed && isatty(STDERR_FILENO))
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::finish()
{
    // A drawn bar takes 47 columns, so 56 blanks cover it. Clearing the flags makes a second call,
    // such as the destructor's, do nothing.
    if (shown_)
        std::fprintf(stderr, "\r%*s\r", kWidth + 16, "");
    shown_ = false;
    enabled_ = false;
}

void ProgressBar::update(std::int64_t done)
{
    if (!enabled_)
        return;
    const auto now = Clock::now();
    if (now - started_ < std::chrono::seconds(1) || now - drawn_ < std::chrono::milliseconds(100))
        return;
    drawn_ = now;
    shown_ = true;
    const double fraction =
        std::clamp(static_cast<double>(done) / static_cast<double>(total_), 0.0, 1.0);
    // Rounds down: 1 of 3 fills 13 of 40 places and shows 33%.
    const int filled = static_cast<int>(fraction * kWidth);
    std::fprintf(stderr, "\r[%s%s] %3d%%",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(),
                 static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
}

}  // namespace ombrel::tool
