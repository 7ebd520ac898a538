#pragma once

#include <optional>

#include <QList>
#include <QLocale>
#include <QString>

#include "models/currency.h"
#include "models/date_time.h"
#include "services/statistics/stats_snapshot.h"

namespace dazz {

class AppLocalizations;

// Turns statistics figures into text in the language of `l10n` (its locale name picks the
// number, currency and month formats). Keeps a reference to the texts: make one per render.
class StatsFormat
{
public:
    StatsFormat(const AppLocalizations &l10n,
                StatsPeriod period,
                int currentYear,
                std::optional<int> firstKitYear,
                Currency currency,
                bool moneyHidden);

    // Grouped thousands, at most three decimals.
    QString number(qint64 value) const;
    QString number(double value) const;
    // Whole units in the locale's currency pattern; "•••" while amounts are hidden.
    QString money(double amount, const std::optional<Currency> &currency = std::nullopt) const;
    // Whole hours ("12 h").
    QString hours(Duration duration) const;
    // Rounded to whole months, written as years and months ("1 year 2 months").
    QString months(double months) const;
    // Time since a date: whole months, or below a month the days (0 to 31).
    QString age(const LocalDateTime &since, const LocalDateTime &now) const;
    // The year, or the narrow stand-alone month name ("J").
    QString bucketLabel(const StatsBucket &bucket) const;
    // The bar of now while the period is all time or the current year, else the largest bar
    // (the earliest of equals).
    qsizetype highlightOf(const QList<StatsBucket> &buckets, const LocalDateTime &now) const;
    QString spentHeading() const;
    // All time: since the first session's year, which the time chart starts with.
    QString loggedHeading(std::optional<int> firstSessionYear) const;
    QString noSales() const;
    QString shortDuration(Duration duration) const;

    const StatsPeriod &period() const { return m_period; }

    int currentYear() const { return m_currentYear; }

    bool moneyHidden() const { return m_moneyHidden; }

private:
    const AppLocalizations &m_l10n;
    QLocale m_locale;
    StatsPeriod m_period;
    int m_currentYear;
    std::optional<int> m_firstKitYear;
    Currency m_currency;
    bool m_moneyHidden;
};

// The numbers and labels of the overview block.
class StatsOverviewTexts
{
public:
    StatsOverviewTexts(const AppLocalizations &l10n,
                       StatsOverview overview,
                       int currentYear,
                       StatsPeriod period,
                       std::optional<int> firstKitYear);

    QString heading() const;
    QString finished() const;
    QString finishedLabel() const;
    // "2 kept, 1 sold · 1 abandoned"; absent when there is nothing to say.
    std::optional<QString> split() const;
    QString added() const;
    QString addedLabel() const;
    QString hours() const;
    QString hoursLabel() const;
    QString stashChange() const;
    QString stashChangeLabel() const;
    QString drills() const;
    QString drillsLabel() const;

private:
    const AppLocalizations &m_l10n;
    QLocale m_locale;
    StatsOverview m_overview;
    int m_currentYear;
    StatsPeriod m_period;
    std::optional<int> m_firstKitYear;
};

QString statsOverviewHeading(const AppLocalizations &l10n,
                             int currentYear,
                             std::optional<int> firstKitYear,
                             const StatsPeriod &period);
// Hours from whole minutes: whole from 10 up, else with one decimal (9 h 54 min is 9.9).
double hoursValue(Duration duration);
// The rounded count, with "≈ " before an estimate above 0.
QString drillsText(const AppLocalizations &l10n, bool estimated, double drills);

} // namespace dazz
