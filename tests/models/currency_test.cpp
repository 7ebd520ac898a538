/*
 * Checks how currency codes become names, symbols, digits and amount texts, and which currency a
 * kit without one falls back to. Most tests go through Currency::fromCode, whose three-step lookup
 * the region table, the kit count and the default currency are compared against. The default comes
 * from a code source shared by the whole process, so the tests that set it use a fixture that
 * takes it out again. The other tests rely on no source being set.
 */
#include "models/currency.h"

#include <gtest/gtest.h>

#include <QSet>

#include "model_printers.h"
#include "models/project.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

TEST(CurrencyTest, FromCodeUsesTheTableElseTheCodeItselfElseUsDollars)
{
    const Currency euro = Currency::fromCode(u"EUR"_s);
    EXPECT_EQ(euro.name(), u"Euro"_s);
    const Currency unknown = Currency::fromCode(u"XYZ"_s);
    EXPECT_EQ(unknown.code(), u"XYZ"_s);
    EXPECT_EQ(unknown.name(), u"XYZ"_s);
    EXPECT_EQ(unknown.symbol(), u"XYZ"_s);
    // Two digits are the fallback for a code about which nothing is known.
    EXPECT_EQ(unknown.decimalDigits(), 2);
    // None of these has the form of a code: lower case, empty, too long, and no value at all. They
    // end at US dollars, while the well-formed XYZ above stands for itself.
    for (const auto &code : {std::optional<QStringView>(u"eur"),
                             std::optional<QStringView>(u""),
                             std::optional<QStringView>(u"EURO"),
                             std::optional<QStringView>()}) {
        SCOPED_TRACE(code.value_or(u"(nothing)").toString().toStdString());
        const Currency fallback = Currency::fromCode(code);
        EXPECT_EQ(fallback.code(), u"USD"_s);
        EXPECT_EQ(fallback.name(), u"US Dollar"_s);
    }
    EXPECT_EQ(Currency::fromCode(u"EUR"_s), Currency::fromCode(u"EUR"));
}

TEST(CurrencyTest, IsCodeWantsExactlyThreeCapitals)
{
    EXPECT_TRUE(Currency::isCode(u"XYZ"));
    // Each text breaks the rule in one way: lower case, wrong length, a digit, or a capital
    // outside A to Z. The last one, Ä, would slip through a check that only asks whether a letter
    // is upper case.
    for (const QStringView text : {u"usd", u"EURO", u"EU", u"", u"E1R", u"ÄUR"}) {
        SCOPED_TRACE(text.toString().toStdString());
        EXPECT_FALSE(Currency::isCode(text));
    }
}

TEST(CurrencyTest, BuiltInTableInCodeOrder)
{
    const QList<Currency> &all = Currency::all();
    // Ends the test on a mismatch, because first() and last() need a list that is not empty.
    ASSERT_EQ(all.size(), 156);
    EXPECT_EQ(all.first().code(), u"AED"_s);
    EXPECT_EQ(all.last().code(), u"ZWG"_s);
    QSet<QString> codes;
    for (qsizetype i = 0; i < all.size(); ++i) {
        codes.insert(all[i].code());
        // Strictly rising codes also rule out duplicates; the set's size after the loop confirms
        // it.
        if (i > 0) {
            EXPECT_LT(all[i - 1].code(), all[i].code());
        }
        EXPECT_EQ(Currency::fromCode(all[i].code()).name(), all[i].name());
    }
    EXPECT_EQ(codes.size(), 156);
    EXPECT_EQ(Currency::fromCode(u"TOP"_s).name(), u"Tongan Pa\u02BBanga"_s);
    EXPECT_EQ(Currency::fromCode(u"STN"_s).name(), u"São Tomé & Príncipe Dobra"_s);
}

TEST(CurrencyTest, SymbolsAndDigits)
{
    struct Case
    {
        QString code;
        QString symbol;
        // The symbol as written in front of a number. One ending in a letter or a full stop gets a
        // space, as in "kr " and "Af. "; one ending in a sign such as $, ¥ or / does not.
        QString beforeAmount;
        int digits;
    };

    // Digits range from 0 for JPY to 4 for CLF. ESP shows that a code can be its own symbol and
    // still have known digits: 0 instead of the fallback of 2.
    const Case cases[] = {
        {u"USD"_s, u"$"_s, u"$"_s, 2},
        {u"EUR"_s, u"€"_s, u"€"_s, 2},
        {u"CHF"_s, u"CHF"_s, u"CHF "_s, 2},
        {u"DKK"_s, u"kr"_s, u"kr "_s, 2},
        {u"ARS"_s, u"AR$"_s, u"AR$"_s, 2},
        {u"CAD"_s, u"C$"_s, u"C$"_s, 2},
        {u"NIO"_s, u"NIO"_s, u"NIO "_s, 2},
        {u"FKP"_s, u"FKP"_s, u"FKP "_s, 2},
        {u"CNY"_s, u"CN¥"_s, u"CN¥"_s, 2},
        {u"JPY"_s, u"¥"_s, u"¥"_s, 0},
        {u"KWD"_s, u"din"_s, u"din "_s, 3},
        {u"AFN"_s, u"Af."_s, u"Af. "_s, 0},
        {u"PAB"_s, u"B/."_s, u"B/. "_s, 2},
        {u"PEN"_s, u"S/"_s, u"S/"_s, 2},
        {u"BRL"_s, u"R$"_s, u"R$"_s, 2},
        {u"PLN"_s, u"zł"_s, u"zł "_s, 2},
        {u"THB"_s, u"฿"_s, u"฿"_s, 2},
        {u"UZS"_s, u"soʼm"_s, u"soʼm "_s, 2},
        {u"XCD"_s, u"EC$"_s, u"EC$"_s, 2},
        // outside the table: the formatting data's short symbols and digits
        {u"CUC"_s, u"CU$"_s, u"CU$"_s, 2},
        {u"HRK"_s, u"kn"_s, u"kn "_s, 2},
        {u"CLF"_s, u"UF"_s, u"UF "_s, 4},
        {u"ESP"_s, u"ESP"_s, u"ESP "_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const Currency currency = Currency::fromCode(c.code);
        EXPECT_EQ(currency.symbol(), c.symbol);
        EXPECT_EQ(currency.symbolBeforeAmount(), c.beforeAmount);
        EXPECT_EQ(currency.decimalDigits(), c.digits);
    }
}

TEST(CurrencyTest, FormatNumberUsesTheCurrencysDigits)
{
    struct Case
    {
        QString code;
        double amount;
        QString text;
    };

    // 12.5 yen becomes 13, so a tie is rounded away from zero; rounding to even would give 12. No
    // thousands separator is written, as 1234567.89 shows.
    const Case cases[] = {
        {u"EUR"_s, 12.5, u"12.50"_s},
        {u"JPY"_s, 12.5, u"13"_s},
        {u"KWD"_s, 12.5, u"12.500"_s},
        {u"JPY"_s, 1500, u"1500"_s},
        {u"DKK"_s, 120, u"120.00"_s},
        {u"EUR"_s, 1234567.891, u"1234567.89"_s},
        {u"EUR"_s, -3.335, u"-3.33"_s}, // stored below -3.335 in magnitude
        {u"CLF"_s, 1, u"1.0000"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(Currency::fromCode(c.code).formatNumber(c.amount), c.text);
    }
    const Currency dkk = Currency::fromCode(u"DKK"_s);
    // The two parts join without a separator of their own, since symbolBeforeAmount already
    // carries the space where one is needed.
    EXPECT_EQ(dkk.symbolBeforeAmount() + dkk.formatNumber(120), u"kr 120.00"_s);
}

// Regions are matched in either case. An unknown or absent region gives an empty result, not US
// dollars, so callers must check before they dereference.
TEST(CurrencyTest, OfRegion)
{
    EXPECT_EQ(Currency::ofRegion(u"de"_s), Currency::fromCode(u"EUR"_s));
    EXPECT_EQ(Currency::ofRegion(u"DE"_s), Currency::fromCode(u"EUR"_s));
    EXPECT_EQ(Currency::ofRegion(u"BG"_s), Currency::fromCode(u"EUR"_s));
    EXPECT_EQ(Currency::ofRegion(u"PA"_s), Currency::fromCode(u"USD"_s));
    EXPECT_EQ(Currency::ofRegion(u"CW"_s), Currency::fromCode(u"XCG"_s));
    EXPECT_EQ(Currency::ofRegion(u"jp"_s)->name(), u"Japanese Yen"_s);
    EXPECT_FALSE(Currency::ofRegion(u"ZZ"_s));
    EXPECT_FALSE(Currency::ofRegion(std::nullopt));
}

// Passing nullopt makes a kit without a currency of its own, for which currencyOf uses the
// default.
Project kitIn(std::optional<QString> currency)
{
    return Project(DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started)
        .copyWith({.currency = std::move(currency)});
}

TEST(CurrencyTest, CurrenciesUsedOnOrdersByCountThenCode)
{
    // EUR counts two, GBP and USD one each, so the code decides between the last two. The kit
    // without a currency is not counted: taken as the default USD, it would lift USD to two and
    // put it ahead of GBP.
    const QList<Project> kits = {
        kitIn(u"EUR"_s), kitIn(u"EUR"_s), kitIn(u"USD"_s), kitIn(u"GBP"_s), kitIn(std::nullopt)};
    const QList<Currency> expected = {
        Currency::fromCode(u"EUR"_s), Currency::fromCode(u"GBP"_s), Currency::fromCode(u"USD"_s)};
    EXPECT_EQ(currenciesUsedOn(kits), expected);
    EXPECT_TRUE(currenciesUsedOn({}).isEmpty());
    const QList<Currency> withUnknown =
        currenciesUsedOn({kitIn(u"XYZ"_s), kitIn(u"XYZ"_s), kitIn(u"AUD"_s)});
    ASSERT_EQ(withUnknown.size(), 2);
    EXPECT_EQ(withUnknown[0].name(), u"XYZ"_s);
    EXPECT_EQ(withUnknown[1].name(), u"Australian Dollar"_s);
}

// The source outlives a test unless it is removed, and the one set below reads a local variable of
// the test body. Resetting it here keeps later tests from calling into a dead variable.
class DefaultCurrencyTest : public ::testing::Test
{
protected:
    ~DefaultCurrencyTest() override { setDefaultCurrencyCodeSource({}); }
};

TEST_F(DefaultCurrencyTest, FollowsTheSourceAtEveryCall)
{
    EXPECT_EQ(defaultCurrency().code(), u"USD"_s);
    QString stored = u"EUR"_s;
    // Captured by reference, so the later change to stored reaches the next call; a cached default
    // would fail the last check.
    setDefaultCurrencyCodeSource([&stored] { return stored; });
    EXPECT_EQ(defaultCurrency().code(), u"EUR"_s);
    EXPECT_EQ(currencyOf(kitIn(std::nullopt)).code(), u"EUR"_s);
    EXPECT_EQ(currencyOf(kitIn(u"JPY"_s)).code(), u"JPY"_s);
    // The lower-case code is refused by the lookup, which then gives US dollars and not the yen it
    // resembles.
    stored = u"jpy"_s; // a malformed stored value
    EXPECT_EQ(defaultCurrency().code(), u"USD"_s);
}

} // namespace
} // namespace dazz
