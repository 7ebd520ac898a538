#include "models/rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// A double's exact decimal expansion never has more fraction digits than this.
constexpr int kExactFractionDigits = 1080;

} // namespace

double truncatedDouble(double value, int fractionalDigits)
{
    double factor = 1;
    if (fractionalDigits >= 0) {
        for (int i = 0; i < fractionalDigits; ++i)
            factor *= 10; // exact up to 10^22, unlike pow on some libraries
    } else {
        factor = std::pow(10.0, fractionalDigits);
    }
    const double scaled = value * factor;
    // Beyond 2^52 a double holds no fraction to round; dividing back could only lose bits.
    if (!std::isfinite(scaled) || std::abs(scaled) >= 4503599627370496.0)
        return value;
    return std::round(scaled) / factor;
}

QString formatFixed(double value, int digits)
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-Infinity"_s : u"Infinity"_s;
    digits = std::clamp(digits, 0, 20);

    // The exact binary value in decimal; to_chars only prints it, the rounding is ours.
    char buffer[16 + 310 + kExactFractionDigits];
    const auto result = std::to_chars(buffer,
                                      buffer + sizeof buffer,
                                      std::abs(value),
                                      std::chars_format::fixed,
                                      kExactFractionDigits);
    const std::string exact(buffer, result.ptr);
    const auto point = exact.find('.');
    std::string kept = exact.substr(0, point) + exact.substr(point + 1, std::size_t(digits));
    const bool roundUp = exact[point + 1 + std::size_t(digits)] >= '5';
    if (roundUp) {
        auto it = kept.rbegin();
        for (; it != kept.rend() && *it == '9'; ++it)
            *it = '0';
        if (it == kept.rend())
            kept.insert(kept.begin(), '1');
        else
            ++*it;
    }
    const std::size_t integerDigits = kept.size() - std::size_t(digits);
    std::string text = kept.substr(0, integerDigits);
    if (digits > 0)
        text += '.' + kept.substr(integerDigits);
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text);
}

} // namespace dazz
