#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QList>
#include <QString>

#include "models/currency.h"
#include "models/date_time.h"
#include "models/project.h"

namespace dazz {

// One calendar year, taken in local time.
struct StatsYear
{
    int year = 0;

    // A missing date is never inside.
    bool contains(const std::optional<LocalDateTime> &date) const
    {
        return date && date->year() == year;
    }

    bool operator==(const StatsYear &) const = default;
};

// Everything; every value equals every other.
struct StatsAllTime
{
    bool operator==(const StatsAllTime &) const = default;
};

using StatsPeriod = std::variant<StatsYear, StatsAllTime>;

// Whether a date lies in the period: always for all time (also a missing date), else the
// year's contains().
bool liesIn(const StatsPeriod &period, const std::optional<LocalDateTime> &date);

// The statistics' own drill shape (not the canvas one), in display order.
enum class StatsDrillShape
{
    Square,
    Round,
    Special,
};

// Canvas area up to 1600 cm², up to 3600 cm², bigger.
enum class StatsSizeGroup
{
    Small,
    Medium,
    Large,
};

enum class StatsHintKind
{
    NoFinishDate,
    NoPrice,
    LongSession,
};

// "no_finish_date", "no_price", "long_session".
QString analyticsName(StatsHintKind kind);
// "StatsHintKind.noFinishDate", …
QString toString(StatsHintKind kind);

// Keys in a fixed order, each with its value (zeros included where the record says so).
template <typename K, typename V>
using StatsOrderedMap = std::vector<std::pair<K, V>>;

// A drill count and whether it was estimated from the canvas size.
struct KitDrills
{
    double drills = 0;
    bool estimated = false;

    bool operator==(const KitDrills &) const = default;
};

// Drills per hour learnt from recently finished kits (at least 3).
struct Pace
{
    double perHour = 0;
    // Only shapes with at least 3 sample kits.
    StatsOrderedMap<StatsDrillShape, double> byShape;
    int kits = 0;

    // The shape's own rate when it has one, else perHour (also for no shape).
    double forShape(std::optional<StatsDrillShape> shape) const;

    bool operator==(const Pace &) const = default;
};

struct StatsOverview
{
    int finished = 0;
    int kept = 0;
    int gifted = 0;
    int sold = 0;
    double drills = 0;
    bool drillsEstimated = false;
    Duration logged{0};
    int added = 0;
    int abandoned = 0;
    // added - finished - abandoned; may be negative.
    int stashChange = 0;
    int waiting = 0;

    bool operator==(const StatsOverview &) const = default;
};

struct StatsCurrencyMoney
{
    Currency currency;
    double money = 0;
    int priced = 0;

    bool operator==(const StatsCurrencyMoney &) const = default;
};

struct StatsStash
{
    StatsOrderedMap<ProjectStatusTypes, int> byStatus;
    std::optional<Project> oldestNotStarted;
    std::optional<LocalDateTime> oldestSince;
    double money = 0;
    int pricedKits = 0;
    std::vector<StatsCurrencyMoney> otherCurrencies;
    std::optional<Duration> timeToFinish;
    int estimatedKits = 0;
    std::optional<double> monthsToFinish;
    int abandoned = 0;

    int waiting() const;

    bool operator==(const StatsStash &) const = default;
};

struct StatsCurrencyTotal
{
    Currency currency;
    double spent = 0;
    int pricedKits = 0;
    double earned = 0;
    int soldKits = 0;

    bool operator==(const StatsCurrencyTotal &) const = default;
};

// One bar: a month of a year, or a whole year when month is absent.
struct StatsBucket
{
    int year = 0;
    std::optional<int> month;
    double value = 0;

    bool operator==(const StatsBucket &) const = default;
};

// A shop or artist group: key, shown spelling, kit count and summed amount.
struct StatsNameTotal
{
    QString key;
    QString name;
    int kits = 0;
    double amount = 0;

    bool operator==(const StatsNameTotal &) const = default;
};

struct StatsMoney
{
    double spent = 0;
    int orderedKits = 0;
    int pricedKits = 0;
    int pricedInCurrency = 0;
    std::vector<StatsCurrencyTotal> otherCurrencies;
    QList<StatsBucket> buckets;
    QList<StatsNameTotal> shops;
    double earned = 0;
    int soldKits = 0;
    std::optional<double> profit;
    int soldWithCost = 0;
    int giftedKits = 0;

    bool operator==(const StatsMoney &) const = default;
};

struct StatsKitTime
{
    Project kit;
    Duration time{0};
    // Only for the fastest kit.
    std::optional<double> drillsPerHour;

    bool operator==(const StatsKitTime &) const = default;
};

struct StatsTime
{
    Duration logged{0};
    int sessions = 0;
    std::optional<double> hoursPerMonth;
    QList<StatsBucket> buckets;
    std::optional<Pace> pace;
    std::optional<StatsKitTime> fastest;
    std::optional<StatsKitTime> longest;
    // Finished kits left out of the pace and the fastest kit: far too little time logged for
    // their drills.
    int incompleteLogs = 0;
    // The year of the first counted session (2000 to now); the chart and "since" start there.
    std::optional<int> firstSessionYear;

    // Whole seconds of logged divided by sessions (remainder dropped); absent without sessions.
    std::optional<Duration> averageSession() const;

    bool operator==(const StatsTime &) const = default;
};

struct StatsCollection
{
    int kits = 0;
    QList<StatsNameTotal> shops;
    QList<StatsNameTotal> artists;
    StatsOrderedMap<StatsDrillShape, int> shapes;
    StatsOrderedMap<StatsSizeGroup, int> sizes;
    // Tag id and kit count, the most used first.
    QList<std::pair<QString, int>> tags;

    bool operator==(const StatsCollection &) const = default;
};

struct StatsHints
{
    QList<Project> noFinishDate;
    QList<Project> noPrice;
    int longSessions = 0;
    QList<Project> longSessionKits;

    bool operator==(const StatsHints &) const = default;
};

// The statistics of one kit list for one period at one moment. Immutable value.
struct StatsSnapshot
{
    QList<int> yearsWithData;
    std::optional<int> firstKitYear;
    StatsOverview overview;
    StatsStash stash;
    StatsMoney money;
    StatsTime time;
    StatsCollection collection;
    StatsHints hints;

    bool operator==(const StatsSnapshot &) const = default;
};

} // namespace dazz
