/*
 * Turns finished statistics figures into display text: numbers, money, time spans, headings and
 * plural labels. Both classes are given the texts, the period and the years when they are built,
 * take their locale from the texts' locale name, and then answer through const methods that can be
 * called in any order. They share the number helpers and hoursValue, so the same hours read alike
 * wherever they appear. A number and its label come from separate calls, so both must start from
 * the same rounded value for the plural form to fit. Headings go from a chosen year, to a known
 * first year, to a wording without a year.
 */
#include "services/statistics/stats_format.h"

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"
#include "models/labels/formatting_helpers.h"
#include "models/rounding.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

// Callers holding an int cast it to qint64 first, since a plain int would be ambiguous between
// this overload and the double one.
QString localeNumber(const QLocale &locale, qint64 value)
{
    return locale.toString(value);
}

// The locale's standard decimal pattern shows at most three decimals.
QString localeNumber(const QLocale &locale, double value)
{
    // + 0.0 turns a rounded -0 into 0, which must not show a minus sign
    return locale.toString(truncatedDouble(value, 3) + 0.0, 'f', QLocale::FloatingPointShortest);
}

// Bypasses the locale on purpose: its grouping could turn 2024 into "2,024".
QString yearText(int year)
{
    return QString::number(year);
}

// Halves round away from zero, so 2.5 gives 3. The rounded value must fit an int, as the cast does
// not check it.
int roundedInt(double value)
{
    return static_cast<int>(std::round(value));
}

} // namespace

StatsFormat::StatsFormat(const AppLocalizations &l10n,
                         StatsPeriod period,
                         int currentYear,
                         std::optional<int> firstKitYear,
                         Currency currency,
                         bool moneyHidden)
    : m_l10n(l10n)
    , m_locale(l10n.localeName())
    , m_period(period)
    , m_currentYear(currentYear)
    , m_firstKitYear(firstKitYear)
    , m_currency(std::move(currency))
    , m_moneyHidden(moneyHidden)
{}

QString StatsFormat::number(qint64 value) const
{
    return localeNumber(m_locale, value);
}

QString StatsFormat::number(double value) const
{
    return localeNumber(m_locale, value);
}

QString StatsFormat::money(double amount, const std::optional<Currency> &currency) const
{
    // Tested before the amount or currency is touched, so the mask has the same length for every
    // sum and shows no symbol.
    if (m_moneyHidden)
        return u"•••"_s;
    const QString symbol = (currency ? *currency : m_currency).symbolBeforeAmount();
    // Adding 0.0 turns the -0 that -0.4 rounds to into a plain 0, so no minus sign appears.
    return m_locale.toCurrencyString(std::round(amount) + 0.0, symbol, 0).trimmed();
}

QString StatsFormat::hours(Duration duration) const
{
    // rounded as the overview rounds, so "149 hours logged" above never reads "148 h" here
    return m_l10n.statsHoursShort(number(hoursValue(duration)));
}

QString StatsFormat::months(double months) const
{
    const auto n = static_cast<qint64>(std::round(months));
    // Anything that rounds below one month, 0.4 or a negative value for example, reads as one
    // month. From here n is at least 1, so at least one of the two parts below is filled.
    if (n < 1)
        return m_l10n.statsMonths(1);
    // Splitting after rounding keeps the rest below 12: 11.6 becomes 12 and reads as one year, not
    // as twelve months.
    const int years = int(n / 12);
    const int rest = int(n % 12);
    QStringList parts;
    if (years > 0)
        parts.append(m_l10n.statsYears(years));
    if (rest > 0)
        parts.append(m_l10n.statsMonths(rest));
    return parts.join(u' ');
}

QString StatsFormat::age(const LocalDateTime &since, const LocalDateTime &now) const
{
    int wholeMonths = (now.year() - since.year()) * 12 + now.month() - since.month();
    // The last month counts once its day of the month is reached: 31 January to 1 March is 2
    // calendar months less 1, so 1.
    if (now.day() < since.day())
        wholeMonths -= 1;
    if (wholeMonths > 0)
        return months(wholeMonths);
    // Also reached when `since` lies after `now`; the clamp then gives 0 days instead of a
    // negative count.
    const auto days = std::clamp<qint64>((now - since) / std::chrono::days(1), 0, 31);
    return m_l10n.statsDays(int(days));
}

QString StatsFormat::bucketLabel(const StatsBucket &bucket) const
{
    if (!bucket.month)
        return yearText(bucket.year);
    // Narrow names repeat (January, June and July are all "J" in English), so a label does not
    // identify its bucket.
    return m_locale.standaloneMonthName(*bucket.month, QLocale::NarrowFormat);
}

qsizetype StatsFormat::highlightOf(const QList<StatsBucket> &buckets,
                                   const LocalDateTime &now) const
{
    // The all-time test must come first: std::get throws when the period does not hold a year.
    const bool showsNow = std::holds_alternative<StatsAllTime>(m_period)
                          || std::get<StatsYear>(m_period).year == m_currentYear;
    if (showsNow) {
        for (qsizetype i = 0; i < buckets.size(); ++i) {
            if (buckets[i].year == now.year()
                && (!buckets[i].month || *buckets[i].month == now.month()))
                return i;
        }
    }
    // Also the fallback when no bar matches now. The strict comparison keeps the earliest of
    // equals: 3, 5, 5 gives index 1. An empty list gives 0, so check the size before indexing with
    // the result.
    qsizetype best = 0;
    for (qsizetype i = 1; i < buckets.size(); ++i) {
        if (buckets[i].value > buckets[best].value)
            best = i;
    }
    return best;
}

QString StatsFormat::spentHeading() const
{
    if (const auto *year = std::get_if<StatsYear>(&m_period))
        return m_l10n.statsSpentIn(yearText(year->year));
    if (m_firstKitYear)
        return m_l10n.statsSpentSince(yearText(*m_firstKitYear));
    return m_l10n.statsSpentAll();
}

QString StatsFormat::loggedHeading(std::optional<int> firstSessionYear) const
{
    if (const auto *year = std::get_if<StatsYear>(&m_period))
        return m_l10n.statsLoggedIn(yearText(year->year));
    if (firstSessionYear)
        return m_l10n.statsLoggedSince(yearText(*firstSessionYear));
    return m_l10n.statsLoggedAll();
}

QString StatsFormat::noSales() const
{
    if (const auto *year = std::get_if<StatsYear>(&m_period))
        return m_l10n.statsNoSalesIn(yearText(year->year));
    return m_l10n.statsNoSalesYet();
}

QString StatsFormat::shortDuration(Duration duration) const
{
    return shortDurationLabel(m_l10n, duration);
}

// Keeps a reference to `l10n`, which must outlive this object; the overview is copied.
StatsOverviewTexts::StatsOverviewTexts(const AppLocalizations &l10n,
                                       StatsOverview overview,
                                       int currentYear,
                                       StatsPeriod period,
                                       std::optional<int> firstKitYear)
    : m_l10n(l10n)
    , m_locale(l10n.localeName())
    , m_overview(overview)
    , m_currentYear(currentYear)
    , m_period(period)
    , m_firstKitYear(firstKitYear)
{}

QString StatsOverviewTexts::heading() const
{
    return statsOverviewHeading(m_l10n, m_currentYear, m_firstKitYear, m_period);
}

QString StatsOverviewTexts::finished() const
{
    return localeNumber(m_locale, qint64(m_overview.finished));
}

QString StatsOverviewTexts::finishedLabel() const
{
    return m_l10n.statsKitsFinished(m_overview.finished);
}

std::optional<QString> StatsOverviewTexts::split() const
{
    QStringList made;
    if (m_overview.kept > 0)
        made.append(m_l10n.statsKept(m_overview.kept));
    if (m_overview.gifted > 0)
        made.append(m_l10n.statsGifted(m_overview.gifted));
    if (m_overview.sold > 0)
        made.append(m_l10n.statsSold(m_overview.sold));
    // Finished kits form one group and abandoned ones another, so the dot appears only when both
    // exist: 0 finished and 3 abandoned gives the abandoned text alone.
    QStringList groups;
    if (!made.isEmpty())
        groups.append(made.join(u", "_s));
    if (m_overview.abandoned > 0)
        groups.append(m_l10n.statsAbandonedCount(m_overview.abandoned));
    if (groups.isEmpty())
        return std::nullopt;
    return groups.join(u" · "_s);
}

QString StatsOverviewTexts::added() const
{
    return localeNumber(m_locale, qint64(m_overview.added));
}

QString StatsOverviewTexts::addedLabel() const
{
    return m_l10n.statsKitsAdded(m_overview.added);
}

QString StatsOverviewTexts::hours() const
{
    return localeNumber(m_locale, hoursValue(m_overview.logged));
}

QString StatsOverviewTexts::hoursLabel() const
{
    // Passes the rounded hours, so the plural form follows the number that hours() shows.
    return m_l10n.statsHoursLogged(hoursValue(m_overview.logged));
}

QString StatsOverviewTexts::stashChange() const
{
    if (std::holds_alternative<StatsAllTime>(m_period))
        return localeNumber(m_locale, qint64(m_overview.waiting));
    // The sign is dropped because stashChangeLabel() says the direction in words: -3 shows "3"
    // with the "fewer" label.
    return localeNumber(m_locale, qint64(std::abs(m_overview.stashChange)));
}

QString StatsOverviewTexts::stashChangeLabel() const
{
    if (std::holds_alternative<StatsAllTime>(m_period))
        return m_l10n.statsWaitingNow(m_overview.waiting);
    if (m_overview.stashChange > 0)
        return m_l10n.statsStashMore();
    if (m_overview.stashChange < 0)
        return m_l10n.statsStashFewer();
    return m_l10n.statsStashSame();
}

QString StatsOverviewTexts::drills() const
{
    return drillsText(m_l10n, m_overview.drillsEstimated, m_overview.drills);
}

QString StatsOverviewTexts::drillsLabel() const
{
    // Rounds as drillsText does, so 1.4 shows 1 and takes the label for 1.
    return m_l10n.statsDrillsPlaced(roundedInt(m_overview.drills));
}

QString statsOverviewHeading(const AppLocalizations &l10n,
                             int currentYear,
                             std::optional<int> firstKitYear,
                             const StatsPeriod &period)
{
    if (const auto *year = std::get_if<StatsYear>(&period)) {
        if (year->year == currentYear)
            return l10n.statsOverviewThisYear(yearText(year->year));
        return l10n.statsOverviewYear(yearText(year->year));
    }
    if (firstKitYear)
        return l10n.statsOverviewAllTime(yearText(*firstKitYear));
    return l10n.statsAllYourKits();
}

double hoursValue(Duration duration)
{
    // The division drops leftover seconds before the hours are formed, so 59 seconds count as 0.
    const double h = double(duration / 1min) / 60.0;
    if (h >= 10)
        return std::round(h);
    // Values just under 10 can still round up to it: 9 h 58 min is 9.97 and gives 10.
    return std::round(h * 10) / 10;
}

QString drillsText(const AppLocalizations &l10n, bool estimated, double drills)
{
    const double rounded = std::round(drills) + 0.0;
    const QString text = localeNumber(QLocale(l10n.localeName()), rounded);
    // Tests the count before rounding, so an estimate of 0.3 reads "≈ 0" while an exact 0 has no
    // sign.
    if (estimated && drills > 0)
        return u"≈ "_s + text;
    return text;
}

} // namespace dazz
