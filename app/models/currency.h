#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

namespace dazz {

class Project;

// A currency by its ISO 4217 code, with the English name the pickers show. Equal by code.
// The built-in table holds 156 currencies; a well-formed code outside it stands for itself.
// Immutable value; the tables behind it are built once and shared by every thread.
class Currency
{
public:
    // Exactly three capital letters A to Z.
    static bool isCode(QStringView text);
    // The currency of a code: the table's entry, else one named by the code; US Dollar for
    // nothing or a malformed code.
    static Currency fromCode(std::optional<QStringView> code);

    static Currency fromCode(const QString &code) { return fromCode(QStringView(code)); }

    // The currency used in a region (ISO 3166-1, any letter case), or nothing.
    static std::optional<Currency> ofRegion(std::optional<QStringView> region);

    static std::optional<Currency> ofRegion(const QString &region)
    {
        return ofRegion(QStringView(region));
    }

    // The built-in table in code order.
    static const QList<Currency> &all();

    const QString &code() const { return m_code; }

    const QString &name() const { return m_name; }

    // Display symbol: "€", "C$", "AR$"; the code itself when no symbol is unambiguous.
    QString symbol() const;
    int decimalDigits() const;
    // The symbol as written before an amount: a blank follows one ending in a letter or dot.
    QString symbolBeforeAmount() const;
    // The amount with decimalDigits() decimals, halves away from zero on the exact value, a
    // point as separator and no grouping: 12.5 gives "12.50" in EUR, "13" in JPY.
    QString formatNumber(double amount) const;

    bool operator==(const Currency &other) const { return m_code == other.m_code; }

private:
    Currency(QString code, QString name);

    QString m_code;
    QString m_name;
};

size_t qHash(const Currency &currency, size_t seed = 0);

// Where defaultCurrency reads the device's default currency code; it is asked at every call
// so the result follows the latest choice. Until one is installed the code is "USD".
using DefaultCurrencyCodeSource = std::function<QString()>;
void setDefaultCurrencyCodeSource(DefaultCurrencyCodeSource source);

// The device's default currency, from the installed source (see above).
Currency defaultCurrency();
// The kit's own currency, or the default one when it has none.
Currency currencyOf(const Project &project);
// The currencies the kits store, most used first, equal counts by code; kits without one
// are not counted.
QList<Currency> currenciesUsedOn(const QList<Project> &projects);

} // namespace dazz
