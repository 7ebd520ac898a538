/*
 * Checks the helpers that turn durations, numbers and money into display text, and those that read
 * typed text back into values. Most checks run over a table, with SCOPED_TRACE naming the row that
 * failed. The number test changes the process-wide default QLocale, so its expectations depend on
 * the order of its steps. It leaves US English as the default when it ends.
 */
#include "models/labels/formatting_helpers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/currency.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

TEST(FormattingHelpersTest, Durations)
{
    struct Case
    {
        std::chrono::microseconds duration;
        QString english;
        QString shortLabel;
    };

    // Seconds are cut, not rounded: 2 h 30 min 59 s stays at 30 minutes. Below one minute the long
    // form is empty, while the short label still shows "0 min".
    const Case cases[] = {
        {59s, QString(), u"0 min"_s},
        {45min, u"45 Minutes"_s, u"45 min"_s},
        {1min, u"1 Minute"_s, u"1 min"_s},
        {1h, u"1 Hour"_s, u"1 h"_s},
        {1h + 1min, u"1 Hour 1 Minute"_s, u"1 h 1 min"_s},
        {2h, u"2 Hours"_s, u"2 h"_s},
        {2h + 30min + 59s, u"2 Hours 30 Minutes"_s, u"2 h 30 min"_s},
    };
    const auto english = lookupAppLocalizations(u"en"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        EXPECT_EQ(formattedHoursDuration(c.duration), c.english);
        EXPECT_EQ(shortDurationLabel(*english, c.duration), c.shortLabel);
    }
}

TEST(FormattingHelpersTest, Numbers)
{
    // The whole-number test looks at the value before rounding: 2.0 gives "2", but 2.04 rounds to
    // one decimal and keeps its zero as "2.0".
    EXPECT_EQ(formattedDouble(std::nullopt), std::nullopt);
    EXPECT_EQ(formattedDouble(2.0), u"2"_s);
    EXPECT_EQ(formattedDouble(std::optional<double>(2.26)), u"2.3"_s);
    EXPECT_EQ(formattedDouble(std::optional<double>(2.04)), u"2.0"_s);

    struct Bags
    {
        double bags;
        QString text;
    };

    // A half becomes the ½ sign, and a zero whole part is dropped, so 0.5 is "½" and not "0½".
    // Other fractions stay decimal.
    for (const Bags &c :
         {Bags{0.5, u"½"_s}, Bags{2.5, u"2½"_s}, Bags{3, u"3"_s}, Bags{1.2, u"1.2"_s}}) {
        SCOPED_TRACE(c.bags);
        EXPECT_EQ(formattedBags(c.bags), c.text);
    }
    // The expected decimal point comes from the default locale, so it is set before the first call
    // that formats with it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(removeDecimalZeroFormat(std::nullopt), QString());
    EXPECT_EQ(removeDecimalZeroFormat(12.0), u"12"_s);
    EXPECT_EQ(removeDecimalZeroFormat(12.5), u"12.5"_s);
    EXPECT_EQ(removeDecimalZeroFormat(12.3456), u"12.35"_s);
    EXPECT_EQ(removeDecimalZeroFormat(1234.5), u"1234.5"_s);
    // whole numbers take a short way that must give the same text in every language
    for (const QLocale::Language language : {QLocale::German, QLocale::Ukrainian}) {
        QLocale::setDefault(QLocale(language));
        SCOPED_TRACE(QLocale().name().toStdString());
        EXPECT_EQ(removeDecimalZeroFormat(40.0), u"40"_s);
        EXPECT_EQ(removeDecimalZeroFormat(0.0), u"0"_s);
        EXPECT_EQ(removeDecimalZeroFormat(12345.0), u"12345"_s);
        EXPECT_EQ(removeDecimalZeroFormat(15.75), u"15,75"_s);
        // 39.999 is not whole, yet it rounds to 40.00 at two decimals, so the zero fraction must
        // also be dropped after rounding.
        EXPECT_EQ(removeDecimalZeroFormat(39.999), u"40"_s);
    }
    // The loop leaves Ukrainian as the default, so US English has to be set again before the money
    // check.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(formatMoney(Currency::fromCode(u"EUR"_s), 12.5), u"€12.50"_s);
}

TEST(FormattingHelpersTest, Parsers)
{
    struct Case
    {
        std::optional<QString> text;
        std::optional<double> asDecimal;
        std::optional<double> asDrills;
    };

    // The two parsers read one text differently. In a drill count, a separator before exactly
    // three digits groups thousands, so "1.500" is 1500, while the decimal parser gives 1.5. A
    // leading zero rules grouping out: "0,500" is 0.5 for both.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {u"3,75"_s, 3.75, 3.75},
        {u" 2.5 "_s, 2.5, 2.5},
        {u"letters"_s, std::nullopt, std::nullopt},
        {u"1.500"_s, 1.5, 1500},
        {u"1,500"_s, 1.5, 1500},
        {u" 12 345 "_s, std::nullopt, 12345},
        {u"1\u2019234\u2019567"_s, std::nullopt, 1234567},
        {u"1,5"_s, 1.5, 1.5},
        {u"0,500"_s, 0.5, 0.5},
        {u"12,345.5"_s, std::nullopt, std::nullopt},
        {u"1.500,000"_s, std::nullopt, std::nullopt}, // mixed separators
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(u"<none>"_s).toStdString());
        EXPECT_EQ(doubleParser(c.text), c.asDecimal);
        EXPECT_EQ(drillCountParser(c.text), c.asDrills);
    }
    EXPECT_EQ(stringOrIntToInt(std::monostate{}), std::nullopt);
    EXPECT_EQ(stringOrIntToInt(u"42"_s), 42);
    EXPECT_EQ(stringOrIntToInt(u"4.2"_s), std::nullopt);
    EXPECT_EQ(stringOrIntToInt(qint64{7}), 7);
    EXPECT_EQ(stringOrIntToInt(3.0), 3);
    // A number with a fraction throws, whereas text that is no integer only gives nullopt.
    EXPECT_THROW(stringOrIntToInt(3.5), Error);
    EXPECT_EQ(capturedRegExpGroup(u"a/tab_open/colors"_s, u"/tab_open/([^/]+)"_s), u"colors"_s);
    // The pattern matches here but has no group to return, so the result is the same as for no
    // match.
    EXPECT_EQ(capturedRegExpGroup(u"a/tab_open/colors"_s, u"tab_open"_s), std::nullopt);
    EXPECT_EQ(capturedRegExpGroup(u"nothing"_s, u"x(y)"_s), std::nullopt);
}

TEST(FormattingHelpersTest, ShopLinks)
{
    struct Case
    {
        QString text;
        bool valid;
    };

    // The scheme may be left out, but the host needs a dot, so localhost fails even with https. A
    // user part passes only after a scheme.
    const Case cases[] = {
        {u"shop"_s, false},
        {u"shop.example.com/kits/1"_s, true},
        {u"https://shop.example.com/kits?id=1"_s, true},
        {u"HTTP://Shop.Example.com"_s, true},
        {u"shop.example.com/a b"_s, false},
        {u"user@shop.example.com"_s, false},
        {u"https://user@shop.example.com/"_s, true},
        {u"https://localhost/"_s, false},
        {u"shop..com"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(validateUrl(c.text), c.valid);
    }
}

} // namespace
} // namespace dazz::test
