/*
 * Builds the two groups of the currency picker from plain values. The common group is collected
 * first, without duplicates by code; then one search text filters both groups, and the rest takes
 * the table's currencies whose code was not collected.
 */
#include "desktop/settings/currency_choices.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// `query` must already be trimmed and lower-cased, as only the currency's side is folded here.
bool matches(const Currency &currency, const QString &query)
{
    return query.isEmpty() || currency.code().toLower().contains(query)
           || currency.name().toLower().contains(query) || currency.symbol().toLower() == query;
}

bool inTable(const Currency &currency)
{
    return Currency::all().contains(currency);
}

} // namespace

const QList<Currency> &popularCurrencies()
{
    static const QList<Currency> popular{Currency::fromCode(u"USD"_s),
                                         Currency::fromCode(u"EUR"_s),
                                         Currency::fromCode(u"GBP"_s),
                                         Currency::fromCode(u"CAD"_s),
                                         Currency::fromCode(u"AUD"_s)};
    return popular;
}

CurrencyChoices CurrencyChoices::make(const Currency &defaultCurrency,
                                      const QString &search,
                                      const Currency &selected,
                                      const QList<Currency> &used)
{
    QList<Currency> commonSet;
    // The first addition of a code wins and fixes its place: a default of EUR with USD used gives
    // EUR, USD, GBP, CAD, AUD.
    QSet<QString> codes;
    const auto add = [&](const Currency &currency) {
        if (!codes.contains(currency.code())) {
            codes.insert(currency.code());
            commonSet.append(currency);
        }
    };
    add(defaultCurrency);
    for (const Currency &currency : used)
        add(currency);
    for (const Currency &currency : popularCurrencies())
        add(currency);
    // a kit may carry a well-formed code the table lacks; it must stay pickable
    if (!inTable(selected))
        add(selected);

    // The groups are filtered only after collecting, so the search never moves a currency from one
    // group to the other.
    const QString query = search.trimmed().toLower();
    CurrencyChoices choices;
    for (const Currency &currency : commonSet) {
        if (matches(currency, query))
            choices.common.append(currency);
    }
    for (const Currency &currency : Currency::all()) {
        if (!codes.contains(currency.code()) && matches(currency, query))
            choices.rest.append(currency);
    }
    return choices;
}

// Follows the order on screen, so the rest counts only when no common currency matched.
std::optional<Currency> CurrencyChoices::first() const
{
    if (!common.isEmpty())
        return common.first();
    if (!rest.isEmpty())
        return rest.first();
    return std::nullopt;
}

} // namespace dazz
