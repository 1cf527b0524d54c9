#pragma once

#include <cstdint>

#if !(defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86) || defined(__aarch64__))
#include <cfenv>
#define OMBREL_FP_PORTABLE 1
#endif

namespace ombrel::dsp {

// Runs a scope under the default IEEE mode (round to nearest, no
// flush-to-zero, no denormals-are-zero, exceptions masked) and gives the
// thread back its previous mode when the scope ends. Hosts leave all kinds of
// modes on their threads; the filters must give the same bits under every one.
class DefaultFloatingPointMode {
public:
    DefaultFloatingPointMode();
    ~DefaultFloatingPointMode();

    DefaultFloatingPointMode(const DefaultFloatingPointMode&) = delete;
    DefaultFloatingPointMode& operator=(const DefaultFloatingPointMode&) = delete;

private:
#if defined(OMBREL_FP_PORTABLE)
    std::fenv_t saved_;
#else
    std::uint64_t saved_;
#endif
};

}  // namespace ombrel::dsp
