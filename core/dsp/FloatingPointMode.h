#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <xmmintrin.h>
#define OMBREL_FP_MXCSR 1
#elif defined(__aarch64__)
#define OMBREL_FP_FPCR 1
#else
#include <cfenv>
#define OMBREL_FP_PORTABLE 1
#endif

namespace ombrel::dsp {

// Runs a scope under the default IEEE mode (round to nearest, no
// flush-to-zero, no denormals-are-zero, exceptions masked) and gives the
// thread back its previous mode when the scope ends. Hosts leave all kinds of
// modes on their threads; the filters must give the same bits under every one.
//
// Inline, as a block pays for two calls otherwise; the arithmetic the mode
// is for stays out of line, in calls the compiler cannot move across the
// switch.
class DefaultFloatingPointMode {
public:
    DefaultFloatingPointMode();
    ~DefaultFloatingPointMode();

    DefaultFloatingPointMode(const DefaultFloatingPointMode&) = delete;
    DefaultFloatingPointMode& operator=(const DefaultFloatingPointMode&) = delete;

private:
#if defined(OMBREL_FP_MXCSR)
    // All six exceptions masked, round to nearest, FTZ and DAZ off.
    static constexpr unsigned kDefaultMxcsr = 0x1F80;
#endif
#if defined(OMBREL_FP_PORTABLE)
    std::fenv_t saved_;
#else
    std::uint64_t saved_;
#endif
};

#if defined(OMBREL_FP_MXCSR)

inline DefaultFloatingPointMode::DefaultFloatingPointMode() : saved_(_mm_getcsr())
{
    _mm_setcsr(kDefaultMxcsr);
}

inline DefaultFloatingPointMode::~DefaultFloatingPointMode()
{
    _mm_setcsr(static_cast<unsigned>(saved_));
}

#elif defined(OMBREL_FP_FPCR)

// FPCR 0: round to nearest, no flush-to-zero, no default-NaN, no traps.
inline DefaultFloatingPointMode::DefaultFloatingPointMode()
{
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    saved_ = fpcr;
    asm volatile("msr fpcr, %0" : : "r"(std::uint64_t{0}) : "memory");
}

inline DefaultFloatingPointMode::~DefaultFloatingPointMode()
{
    asm volatile("msr fpcr, %0" : : "r"(saved_) : "memory");
}

#else

inline DefaultFloatingPointMode::DefaultFloatingPointMode()
{
    std::fegetenv(&saved_);
    std::fesetenv(FE_DFL_ENV);
}

inline DefaultFloatingPointMode::~DefaultFloatingPointMode()
{
    std::fesetenv(&saved_);
}

#endif

}  // namespace ombrel::dsp
