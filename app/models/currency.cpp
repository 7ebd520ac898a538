/*
 * Answers questions about currencies from constant tables: name, symbol, decimals, the currency of
 * a region and those a set of kits uses. Codes, whether stored in a kit or given by the device,
 * become values through fromCode, which turns malformed ones into US dollars and lets well-formed
 * unknown ones through. A value holds just code and name; symbol and decimals are looked up by
 * code at each call, first in the main table and then in the small ones for codes outside it. The
 * only state that changes is the installed default-code source, guarded by a mutex.
 */
#include "models/currency.h"

#include <algorithm>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "models/currency_table.h"
#include "models/project.h"
#include "models/rounding.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

QString fromTable(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Code → row of the built-in table.
const QHash<QString, const currency_table::CurrencyRow *> &rowsByCode()
{
    // Built at the first call, which the language makes thread-safe, and not changed afterwards.
    // The values point into the constant table, so the rows are not copied.
    static const auto rows = [] {
        QHash<QString, const currency_table::CurrencyRow *> map;
        for (const auto &row : currency_table::kCurrencies)
            map.insert(fromTable(row.code), &row);
        return map;
    }();
    return rows;
}

const currency_table::CurrencyRow *rowOf(const QString &code)
{
    return rowsByCode().value(code, nullptr);
}

const QHash<QString, QString> &currencyByRegion()
{
    static const auto regions = [] {
        QHash<QString, QString> map;
        for (const auto &row : currency_table::kRegions)
            map.insert(fromTable(row.region), fromTable(row.code));
        return map;
    }();
    return regions;
}

// A code outside the table may still have a short symbol in the formatting data; a symbol
// that belongs to another currency is replaced so that it cannot be mistaken for it.
QString symbolOutsideTable(const QString &code)
{
    for (const auto &entry : currency_table::kShortSymbolsOutsideTable) {
        if (code != QStringView(entry.code))
            continue;
        const QString symbol = fromTable(entry.text);
        // A bare dollar sign takes the first two letters of the code, so a code "ABD" would show
        // as "AB$".
        if (symbol == u"$")
            return code.left(2) + u'$';
        if (symbol == u"C$" || symbol == u"£" || symbol == u"¥" || symbol == u"₩")
            return code;
        return symbol;
    }
    return code;
}

// Function-local statics exist from their first use, so the source can be installed even while
// other globals are still being initialised.
QMutex &sourceMutex()
{
    static QMutex mutex;
    return mutex;
}

DefaultCurrencyCodeSource &installedSource()
{
    static DefaultCurrencyCodeSource source;
    return source;
}

} // namespace

Currency::Currency(QString code, QString name)
    : m_code(std::move(code))
    , m_name(std::move(name))
{}

bool Currency::isCode(QStringView text)
{
    return text.size() == 3
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

Currency Currency::fromCode(std::optional<QStringView> code)
{
    // The recursion ends after one step because "USD" is well-formed.
    if (!code || !isCode(*code))
        return fromCode(u"USD"_s);
    const QString text = code->toString();
    if (const auto *row = rowOf(text))
        return Currency(text, fromTable(row->name));
    return Currency(text, text);
}

std::optional<Currency> Currency::ofRegion(std::optional<QStringView> region)
{
    if (!region)
        return std::nullopt;
    // An unknown region yields an empty string, which stands for "not found" below.
    const QString code = currencyByRegion().value(region->toString().toUpper());
    if (code.isEmpty())
        return std::nullopt;
    return fromCode(code);
}

const QList<Currency> &Currency::all()
{
    static const auto currencies = [] {
        QList<Currency> list;
        for (const auto &row : currency_table::kCurrencies)
            list.append(Currency(fromTable(row.code), fromTable(row.name)));
        return list;
    }();
    return currencies;
}

QString Currency::symbol() const
{
    if (const auto *row = rowOf(m_code))
        return fromTable(row->symbol);
    return symbolOutsideTable(m_code);
}

int Currency::decimalDigits() const
{
    if (const auto *row = rowOf(m_code))
        return row->decimalDigits;
    for (const auto &entry : currency_table::kDigitsOutsideTable) {
        if (m_code == QStringView(entry.code))
            return entry.decimalDigits;
    }
    return 2;
}

QString Currency::symbolBeforeAmount() const
{
    const QString text = symbol();
    if (text.isEmpty())
        return text;
    // The last code point, which may lie outside the basic plane.
    const auto codePoints = text.toUcs4();
    // A symbol ending in a letter, such as "kr", becomes "kr " so that it does not run into the
    // digits; "€" stays as it is. The empty text has to be returned earlier, since last() needs an
    // element.
    const char32_t last = codePoints.last();
    return (last == U'.' || QChar::isLetter(last)) ? text + u' ' : text;
}

QString Currency::formatNumber(double amount) const
{
    return formatFixed(amount, decimalDigits());
}

size_t qHash(const Currency &currency, size_t seed)
{
    // Equality compares codes alone, so the hash must leave the name out as well.
    return qHash(currency.code(), seed);
}

void setDefaultCurrencyCodeSource(DefaultCurrencyCodeSource source)
{
    const QMutexLocker lock(&sourceMutex());
    installedSource() = std::move(source);
}

Currency defaultCurrency()
{
    // The source is copied under the lock and called after its release. The mutex is not
    // recursive, so a source that itself called defaultCurrency or installed another one would
    // otherwise deadlock.
    DefaultCurrencyCodeSource source;
    {
        const QMutexLocker lock(&sourceMutex());
        source = installedSource();
    }
    return Currency::fromCode(source ? source() : u"USD"_s);
}

Currency currencyOf(const Project &project)
{
    const auto &code = project.currency();
    // An empty stored code counts as none and gives the default currency, whereas a malformed one
    // gives US dollars.
    if (!code || code->isEmpty())
        return defaultCurrency();
    return Currency::fromCode(*code);
}

QList<Currency> currenciesUsedOn(const QList<Project> &projects)
{
    QHash<QString, int> counts;
    for (const Project &project : projects) {
        if (project.currency())
            ++counts[*project.currency()];
    }
    QList<std::pair<QString, int>> ordered(counts.keyValueBegin(), counts.keyValueEnd());
    // The hash has no defined order, so the tie-break by code is what makes the result repeatable:
    // USD 2, EUR 3, CAD 2 comes out as EUR, CAD, USD.
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QList<Currency> currencies;
    for (const auto &entry : ordered) {
        // A malformed stored code falls back to US dollars, which may already be listed.
        const Currency currency = Currency::fromCode(entry.first);
        if (!currencies.contains(currency))
            currencies.append(currency);
    }
    return currencies;
}

} // namespace dazz
