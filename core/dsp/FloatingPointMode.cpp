#include "dsp/FloatingPointMode.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <xmmintrin.h>
#define OMBREL_FP_MXCSR 1
#elif defined(__aarch64__)
#define OMBREL_FP_FPCR 1
#endif

namespace ombrel::dsp {

#if defined(OMBREL_FP_MXCSR)

// All six exceptions masked, round to nearest, FTZ and DAZ off.
constexpr unsigned kDefaultMxcsr = 0x1F80;

DefaultFloatingPointMode::DefaultFloatingPointMode() : saved_(_mm_getcsr())
{
    _mm_setcsr(kDefaultMxcsr);
}

DefaultFloatingPointMode::~DefaultFloatingPointMode()
{
    _mm_setcsr(static_cast<unsigned>(saved_));
}

#elif defined(OMBREL_FP_FPCR)

// FPCR 0: round to nearest, no flush-to-zero, no default-NaN, no traps.
DefaultFloatingPointMode::DefaultFloatingPointMode()
{
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    saved_ = fpcr;
    asm volatile("msr fpcr, %0" : : "r"(std::uint64_t{0}) : "memory");
}

DefaultFloatingPointMode::~DefaultFloatingPointMode()
{
    asm volatile("msr fpcr, %0" : : "r"(saved_) : "memory");
}

#else

DefaultFloatingPointMode::DefaultFloatingPointMode()
{
    std::fegetenv(&saved_);
    std::fesetenv(FE_DFL_ENV);
}

DefaultFloatingPointMode::~DefaultFloatingPointMode()
{
    std::fesetenv(&saved_);
}

#endif

}  // namespace ombrel::dsp
