/*
 * Pins how a double is rounded to a given number of decimals, once as a number and once as text.
 * truncatedDouble rounds the value after scaling it by a power of ten, while formatFixed goes by
 * the exact binary value that is stored. Both send ties away from zero. Table rows run under a
 * SCOPED_TRACE, so a failing one is named by its value and digits.
 */
#include "models/rounding.h"

#include <limits>

#include <gtest/gtest.h>

#include "model_printers.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

TEST(TruncatedDoubleTest, RoundsTheScaledValueHalfAwayFromZero)
{
    struct Case
    {
        double value;
        int digits;
        double expected;
    };

    const Case cases[] = {
        {2.45, 1, 2.5},
        {2.44, 1, 2.4},
        {-0.25, 1, -0.3},
        {0.05, 1, 0.1},
        {3.0, 1, 3.0},
        {0.125, 2, 0.13},
        {1.005, 2, 1.0}, // 1.005 * 100 is just below 100.5
        {24.98, 2, 24.98},
        {1234.5, 0, 1235},
        {1e300, 2, 1e300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.digits);
        // The comparison allows a few units in the last place, so scaling up and back down may
        // leave a tiny binary error.
        EXPECT_DOUBLE_EQ(truncatedDouble(c.value, c.digits), c.expected);
    }
    // Without a digits argument the result has one decimal: two would leave 2.45 as it is and none
    // would give 2.
    EXPECT_DOUBLE_EQ(truncatedDouble(2.45), 2.5);
    EXPECT_TRUE(std::isinf(truncatedDouble(std::numeric_limits<double>::infinity(), 2)));
    // NaN compares unequal even to itself, so an expected value in the table could not match it.
    EXPECT_TRUE(std::isnan(truncatedDouble(std::numeric_limits<double>::quiet_NaN(), 2)));
}

TEST(FormatFixedTest, RoundsTheExactBinaryValueHalfAwayFromZero)
{
    struct Case
    {
        double value;
        int digits;
        QString expected;
    };

    // Rounding can carry into a new digit (99.995 gives 100.00), a result that rounds to zero
    // drops its minus sign (-0.001 gives 0.00), and a large value is written out without an
    // exponent.
    const Case cases[] = {
        {2.5, 0, u"3"_s},
        {3.5, 0, u"4"_s},
        {-2.5, 0, u"-3"_s},
        {0.5, 0, u"1"_s},
        {12.5, 2, u"12.50"_s},
        {12.5, 0, u"13"_s},
        {12.5, 3, u"12.500"_s},
        {0.125, 2, u"0.13"_s},    // exactly representable: a true tie
        {1.005, 2, u"1.00"_s},    // stored as 1.00499999999999989…
        {9.995, 2, u"9.99"_s},    // stored as 9.99499999999999921…
        {0.285, 2, u"0.28"_s},    // stored as 0.28499999999999997…
        {1.255, 2, u"1.25"_s},    // stored as 1.25499999999999989…
        {2.675, 2, u"2.67"_s},    // stored as 2.67499999999999982…
        {99.995, 2, u"100.00"_s}, // stored as 99.99500000000000454…
        {99.5, 0, u"100"_s},
        {999.999, 2, u"1000.00"_s},
        {1500, 0, u"1500"_s},
        {-0.001, 2, u"0.00"_s},
        {-0.006, 2, u"-0.01"_s},
        {5e-324, 2, u"0.00"_s},
        {1e21, 2, u"1000000000000000000000.00"_s},
        {123456789.125, 2, u"123456789.13"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.digits);
        EXPECT_EQ(formatFixed(c.value, c.digits), c.expected);
    }
}

TEST(FormatFixedTest, NonFiniteValues)
{
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 2), u"NaN"_s);
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 2), u"-Infinity"_s);
}

} // namespace
} // namespace dazz
