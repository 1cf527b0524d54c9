#include "effect/CommonLogarithm.h"

#include <cstdint>
#include <limits>

#include "dsp/Bits.h"

namespace ombrel::effect {

namespace {

// An unevaluated sum hi + lo with |lo| at most half an ulp of hi: about 106
// bits of precision out of double operations.
struct DoubleDouble {
    double hi, lo;
};

DoubleDouble twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DoubleDouble quickTwoSum(double a, double b)  // |a| >= |b|
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// Dekker's exact product, for machines without (or builds without) fused
// multiply-add.
DoubleDouble twoProduct(double a, double b)
{
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ta = kSplitter * a, tb = kSplitter * b;
    const double ah = ta - (ta - a), al = a - ah;
    const double bh = tb - (tb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b)
{
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

DoubleDouble multiply(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble divide(DoubleDouble a, DoubleDouble b)
{
    const double q1 = a.hi / b.hi;
    DoubleDouble r = add(a, multiply(b, {-q1, 0.0}));
    const double q2 = r.hi / b.hi;
    r = add(r, multiply(b, {-q2, 0.0}));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), {q3, 0.0});
}

// 1 / ln 10 and log10(2), each split into the nearest double and the nearest
// double to the rest.
constexpr DoubleDouble kInverseLn10 = {0x1.bcb7b1526e50ep-2, 0x1.95355baaafad3p-57};
constexpr DoubleDouble kLog10Of2 = {0x1.34413509f79ffp-2, -0x1.9dc1da994fd21p-59};

// ln m for m in [sqrt(1/2), sqrt(2)): with s = (m - 1) / (m + 1), |s| < 0.172,
// ln m = 2 s (1 + s^2/3 + s^4/5 + ...). Terms up to s^42 reach 2^-100; the
// small ones need no more than double precision.
DoubleDouble naturalLogarithmNearOne(double m)
{
    const DoubleDouble s = divide({m - 1.0, 0.0}, twoSum(m, 1.0));
    const DoubleDouble z = multiply(s, s);

    constexpr int kLastTerm = 21, kLastDoubleDoubleTerm = 9;
    double tail = 1.0 / (2 * kLastTerm + 1);
    for (int k = kLastTerm - 1; k > kLastDoubleDoubleTerm; --k)
        tail = tail * z.hi + 1.0 / (2 * k + 1);

    DoubleDouble sum = {tail, 0.0};
    for (int k = kLastDoubleDoubleTerm; k >= 0; --k) {
        const double n = 2 * k + 1;
        const DoubleDouble reciprocal = divide({1.0, 0.0}, {n, 0.0});
        sum = add(multiply(sum, z), reciprocal);
    }
    const DoubleDouble halfLog = multiply(s, sum);
    return {2.0 * halfLog.hi, 2.0 * halfLog.lo};
}

}  // namespace

double commonLogarithm(double x)
{
    if (!(x > 0.0)) {
        if (x == 0.0)
            return -std::numeric_limits<double>::infinity();
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (x == std::numeric_limits<double>::infinity())
        return x;

    // x = 2^exponent * m with m in [sqrt(1/2), sqrt(2)).
    int exponent = 0;
    if (x < std::numeric_limits<double>::min()) {
        x *= 0x1p54;
        exponent = -54;
    }
    std::uint64_t bits = ombrel::bitCast<std::uint64_t>(x);
    exponent += static_cast<int>(bits >> 52) - 1023;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;  // m in [1, 2)
    double m = ombrel::bitCast<double>(bits);
    if (m >= 0x1.6a09e667f3bcdp+0) {  // sqrt(2)
        m *= 0.5;
        ++exponent;
    }

    const DoubleDouble fromMantissa = multiply(naturalLogarithmNearOne(m), kInverseLn10);
    const DoubleDouble fromExponent = multiply({static_cast<double>(exponent), 0.0}, kLog10Of2);
    const DoubleDouble sum = add(fromExponent, fromMantissa);
    return sum.hi + sum.lo;
}

}  // namespace ombrel::effect
