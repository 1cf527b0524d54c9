#pragma once

namespace ombrel::effect {

// The base-10 logarithm of x, correctly rounded to double for every input
// that can be told apart from a rounding midpoint at about 2^-100 relative
// (all single-precision inputs). It is computed with plain IEEE double
// operations only (double-double arithmetic, no fused multiply-add, no C
// library call), so it gives the same bits on every platform, whereas the C
// libraries' log10 differ from each other in the last bit. Needs the default
// floating-point mode: round to nearest, no flush-to-zero.
// Zero gives -inf, a negative number or NaN gives NaN, +inf gives +inf.
double commonLogarithm(double x);

}  // namespace ombrel::effect
