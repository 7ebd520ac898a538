/*
 * Checks how the currencies are split into a common part and the rest, with an empty search and
 * with a typed one. CurrencyChoices::make() takes the default, the search text, the selected
 * currency and the currencies in use, in that order. Fixed lists are compared where the order
 * matters; elsewhere the expected content is worked out from Currency::all(), so the tests do not
 * repeat the whole table.
 */
#include "desktop/settings/currency_choices.h"

#include <gmock/gmock.h>

using namespace dazz;
using namespace Qt::StringLiterals;

namespace {

// Also takes a code outside the table: ZZQ gives a currency that keeps its code, which a test
// below relies on.
Currency c(const QString &code)
{
    return Currency::fromCode(code);
}

// Keeps order and duplicates, so comparing the result checks both.
QStringList codes(const QList<Currency> &currencies)
{
    QStringList out;
    for (const Currency &currency : currencies)
        out.append(currency.code());
    return out;
}

// States the expected rule apart from the tested code: code and name match in part, the symbol
// only as a whole. The query must already be trimmed and in lower case, since only the currency's
// side is lowered here.
bool matchesQuery(const Currency &currency, const QString &query)
{
    return currency.code().toLower().contains(query) || currency.name().toLower().contains(query)
           || currency.symbol().toLower() == query;
}

// CHF is both default and selected but is listed once. JPY and EUR follow as used, then the
// popular ones without a second EUR.
TEST(CurrencyChoicesTest, EmptySearchListsDefaultUsedPopularThenTheRest)
{
    const CurrencyChoices choices =
        CurrencyChoices::make(c(u"CHF"_s), QString(), c(u"CHF"_s), {c(u"JPY"_s), c(u"EUR"_s)});
    EXPECT_EQ(codes(choices.common),
              (QStringList{u"CHF"_s, u"JPY"_s, u"EUR"_s, u"USD"_s, u"GBP"_s, u"CAD"_s, u"AUD"_s}));
    // the rest is the table in its order, without the common ones
    QStringList expectedRest;
    for (const Currency &currency : Currency::all()) {
        if (!choices.common.contains(currency))
            expectedRest.append(currency.code());
    }
    EXPECT_EQ(codes(choices.rest), expectedRest);
    EXPECT_EQ(choices.common.size() + choices.rest.size(), Currency::all().size());
    EXPECT_EQ(choices.first(), c(u"CHF"_s));
}

TEST(CurrencyChoicesTest, SearchMatchesCodeNameAndExactSymbol)
{
    const struct
    {
        const char *name;
        QString search;
        QString mustList;
    } cases[] = {
        {"code", u"eur"_s, u"EUR"_s},
        {"blanks and case", u"  EuR "_s, u"EUR"_s},
        {"name", u"dollar"_s, u"NZD"_s},
        {"symbol", u"€"_s, u"EUR"_s},
    };

    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        const CurrencyChoices choices =
            CurrencyChoices::make(c(u"USD"_s), each.search, c(u"USD"_s), {c(u"JPY"_s)});
        // Prepares the text for matchesQuery(): "  EuR " becomes "eur".
        const QString query = each.search.trimmed().toLower();
        const QList<Currency> shown = choices.common + choices.rest;
        EXPECT_TRUE(shown.contains(c(each.mustList)));
        // exactly the matching ones, each once
        for (const Currency &currency : Currency::all())
            EXPECT_EQ(shown.count(currency), matchesQuery(currency, query) ? 1 : 0)
                << currency.code().toStdString();
    }
}

TEST(CurrencyChoicesTest, SymbolSearchIsExactNotContained)
{
    const CurrencyChoices choices = CurrencyChoices::make(c(u"USD"_s), u"$"_s, c(u"USD"_s), {});
    const QList<Currency> shown = choices.common + choices.rest;
    // Without this, an empty result would pass the loop below unnoticed.
    ASSERT_FALSE(shown.isEmpty());
    for (const Currency &currency : shown)
        EXPECT_EQ(currency.symbol(), u"$"_s) << currency.code().toStdString();
    // C$ contains the dollar sign but is not it
    EXPECT_FALSE(shown.contains(c(u"CAD"_s)));
}

// The default EUR does not match the search and is missing from the common part, so a search
// filters the default as well.
TEST(CurrencyChoicesTest, DollarListsEveryDollarByName)
{
    const CurrencyChoices choices =
        CurrencyChoices::make(c(u"EUR"_s), u"dollar"_s, c(u"EUR"_s), {});
    int dollars = 0;
    for (const Currency &currency : Currency::all())
        dollars += currency.name().contains(u"Dollar"_s) ? 1 : 0;
    EXPECT_GT(dollars, 10);
    EXPECT_EQ(choices.common.size() + choices.rest.size(), dollars);
    // the popular dollars lead, in their order
    EXPECT_EQ(codes(choices.common), (QStringList{u"USD"_s, u"CAD"_s, u"AUD"_s}));
}

// A selected code that the table lacks has no place in the rest, so it goes to the end of the
// common part: USD as default, GBP as used, three popular ones, then ZZQ.
TEST(CurrencyChoicesTest, UnknownSelectedCodeStaysInCommonAfterThePopularOnes)
{
    const Currency unknown = c(u"ZZQ"_s);
    ASSERT_FALSE(Currency::all().contains(unknown));
    const CurrencyChoices choices =
        CurrencyChoices::make(c(u"USD"_s), QString(), unknown, {c(u"GBP"_s)});
    EXPECT_EQ(codes(choices.common),
              (QStringList{u"USD"_s, u"GBP"_s, u"EUR"_s, u"CAD"_s, u"AUD"_s, u"ZZQ"_s}));
    EXPECT_FALSE(choices.rest.contains(unknown));
    // a selected code of the table is not pulled up
    const CurrencyChoices known = CurrencyChoices::make(c(u"USD"_s), QString(), c(u"JPY"_s), {});
    EXPECT_FALSE(known.common.contains(c(u"JPY"_s)));
    EXPECT_TRUE(known.rest.contains(c(u"JPY"_s)));
}

TEST(CurrencyChoicesTest, NoMatchIsEmptyWithoutFirst)
{
    const CurrencyChoices choices =
        CurrencyChoices::make(c(u"USD"_s), u"no such money"_s, c(u"USD"_s), {c(u"EUR"_s)});
    EXPECT_TRUE(choices.isEmpty());
    EXPECT_EQ(choices.first(), std::nullopt);
    // The yen is neither default, used nor popular here, so the common part is empty and first()
    // has to fall back to the rest.
    const CurrencyChoices restOnly = CurrencyChoices::make(c(u"USD"_s), u"yen"_s, c(u"USD"_s), {});
    ASSERT_TRUE(restOnly.common.isEmpty());
    EXPECT_EQ(restOnly.first(), restOnly.rest.first());
}

} // namespace
