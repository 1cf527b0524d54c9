#include "effect/DecibelText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/FloatingPointMode.h"
#include "effect/CommonLogarithm.h"

namespace ombrel::effect {

namespace {

constexpr int kWidth = 8;

// Exact powers of ten for the decimal places; pow() need not be exact.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

char digitOf(double x)
{
    return static_cast<char>('0' + static_cast<int>(std::fmod(x, 10.0)));
}

void writeFiniteText(float value, char* text)
{
    double v = value;
    int count = 0;
    const bool negative = v < 0.0;
    if (negative) {
        v = -v;
        count = 1;
    }

    // Integer text, built backwards from its terminator.
    char integerText[kWidth + 2];
    char* p = integerText + sizeof integerText;
    *--p = '\0';
    *--p = '.';
    double integerPart = std::floor(v);
    *--p = digitOf(integerPart);
    count += 2;
    integerPart = integerPart / 10.0;
    while (integerPart >= 1.0 && count < kWidth) {
        *--p = digitOf(integerPart);
        ++count;
        integerPart = integerPart / 10.0;
    }
    if (negative)
        *--p = '-';
    std::memcpy(text, p, static_cast<std::size_t>(integerText + sizeof integerText - p));

    if (count >= kWidth)
        return;

    const int places = kWidth - count;
    double fraction = std::fmod(v, 1.0) * kPowersOfTen[places];
    char fractionText[kWidth + 1];
    char* f = fractionText + places + 1;
    *--f = '\0';
    for (int i = 0; i < places; ++i) {
        if (fraction <= 0.0) {
            *--f = '0';
        } else {
            *--f = digitOf(fraction);
            fraction = fraction / 10.0;
        }
    }
    std::memcpy(text + count, fractionText, static_cast<std::size_t>(places) + 1);
}

void writeText(float value, char* text)
{
    if (std::isnan(value))
        std::memcpy(text, "nan", 4);
    else if (std::isinf(value))
        std::memcpy(text, value > 0 ? "+oo" : "-oo", 4);
    else
        writeFiniteText(value, text);
}

#if defined(_WIN32) && (defined(__x86_64__) || defined(__i386__))
// Windows' C runtime computes some functions (fmod among them) with x87
// code, which follows the x87 control word's precision and rounding. Only the
// text calls the C library; the signal path never does.
class DefaultX87Mode {
public:
    DefaultX87Mode()
    {
        asm volatile("fnstcw %0" : "=m"(saved_));
        asm volatile("fldcw %0" : : "m"(kDefault) : "memory");
    }
    ~DefaultX87Mode() { asm volatile("fldcw %0" : : "m"(saved_) : "memory"); }

private:
    // All exceptions masked, 53-bit precision, round to nearest: the x87
    // mode that Windows starts 64-bit programs in.
    static constexpr std::uint16_t kDefault = 0x027F;
    std::uint16_t saved_;
};
#else
class DefaultX87Mode {
public:
    DefaultX87Mode() {}
};
#endif

}  // namespace

void float2string(float value, char* text)
{
    const dsp::DefaultFloatingPointMode ieeeMode;
    const DefaultX87Mode x87Mode;
    writeText(value, text);
}

void dB2string(float value, char* text)
{
    // Under denormals-are-zero a tiny level would compare equal to zero.
    const dsp::DefaultFloatingPointMode ieeeMode;
    const DefaultX87Mode x87Mode;
    if (value <= 0.0f) {
        std::memcpy(text, "-oo", 4);
        return;
    }
    writeText(decibelsOf(value), text);  // float2string, already under the default mode
}

// Our own logarithm: the C libraries' log10 differ in the last bit, and that
// sometimes moves the text.
float decibelsOf(float level)
{
    const float logarithm = static_cast<float>(commonLogarithm(static_cast<double>(level)));
    return static_cast<float>(static_cast<double>(logarithm) * 20.0);
}

}  // namespace ombrel::effect
