#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "models/currency.h"

namespace dazz {

// USD, EUR, GBP, CAD, AUD: offered first after the default and the used currencies.
const QList<Currency> &popularCurrencies();

// What the currency picker lists for one search text: the common group (the default, the
// used currencies, the popular ones, and a selected code the table lacks) and the rest of the
// table. A currency matches an empty query, its code or English name containing the query, or
// its symbol equal to it (case-insensitive, blanks around the query ignored). Pure value.
struct CurrencyChoices
{
    QList<Currency> common;
    QList<Currency> rest;

    static CurrencyChoices make(const Currency &defaultCurrency,
                                const QString &search,
                                const Currency &selected,
                                const QList<Currency> &used);

    bool isEmpty() const { return common.isEmpty() && rest.isEmpty(); }

    // The first row shown, if any.
    std::optional<Currency> first() const;

    bool operator==(const CurrencyChoices &) const = default;
};

} // namespace dazz
