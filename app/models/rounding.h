#pragma once

#include <QString>

namespace dazz {

// Rounds to `fractionalDigits` decimals, halves away from zero, on the double-precision
// product: 2.45 gives 2.5, -0.25 gives -0.3, 1.005 with 2 digits gives 1.0 (its product
// lies just below 100.5). Infinite and NaN values pass through.
double truncatedDouble(double value, int fractionalDigits = 1);

// Fixed-point text with exactly `digits` decimals (no point for 0), rounded half away from
// zero on the exact binary value: 2.5 gives "3", 1.005 gives "1.00" (it lies below 1.005).
// A point as separator, no grouping; "-" only when the written value is not zero.
QString formatFixed(double value, int digits);

} // namespace dazz
