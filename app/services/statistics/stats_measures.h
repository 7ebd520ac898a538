#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QStringView>

#include "models/currency.h"
#include "models/date_time.h"
#include "models/project.h"
#include "services/statistics/stats_snapshot.h"

namespace dazz {

// The ways every statistics figure measures a kit. Pure functions; missing or odd data gives
// absent, never a failure. Dates are taken in local time.

// Cost + shipping + tax, an absent part counting 0; absent when all three are.
std::optional<double> kitCost(const Project &kit);
// The kit's own currency, else the default one.
Currency kitCurrency(const Project &kit, const Currency &defaultCurrency);

// Worked time from 1 µs to 12 h, both included.
bool isCountedSession(const WorkLogRecord &session);
// Worked time over 12 h.
bool isLongSession(const WorkLogRecord &session);
// The same for a session's worked time; the statistics ask it of every session.
inline constexpr Duration kLongestCountedSession = std::chrono::hours(12);

inline bool isCountedDuration(Duration worked)
{
    return worked >= Duration(1) && worked <= kLongestCountedSession;
}

inline bool isLongDuration(Duration worked)
{
    return worked > kLongestCountedSession;
}

// The kit's sessions of 1 microsecond to 12 hours, in log order.
QList<WorkLogRecord> countedSessionsOf(const Project &kit);
// The worked time of the kit's counted sessions, time two of them share counted once.
Duration countedDuration(const Project &kit);

// Whole seconds / 3600: every duration becomes hours this way.
inline double hoursOf(Duration duration)
{
    return double(duration.count() / 1'000'000) / 3600.0;
}

StatsDrillShape drillShapeOf(DrillType type);
// Absent unless width and height are present and above 0.
std::optional<double> canvasAreaCm2(const Project &kit);
// Full-coverage square (16/cm²) and round (13/cm²) kits with a known area.
std::optional<double> estimatedDrills(const Project &kit);
// The typed count when above 0, else the estimate.
std::optional<KitDrills> drillsOf(const Project &kit);

// The same wall time n calendar months earlier; a day past the end of the target month runs
// on into the next one (31 March minus one month is 3 March). Sub-seconds are dropped.
LocalDateTime monthsBefore(const LocalDateTime &moment, int months);

// Smallest year from 2000 to now's year of any order, received, start or finish date.
std::optional<int> firstKitYear(const QList<Project> &kits, const LocalDateTime &now);
// Years from 2000 to now's year with a finish, an abandon (of abandoned kits), an order (or
// received) date or a counted session; always holds now's year. Ascending.
QList<int> yearsWithData(const QList<Project> &kits, const LocalDateTime &now);

// Trimmed, inner whitespace runs as one blank.
QString tidyName(QStringView name);
// The grouping key of a shop or artist name; absent for no name. Shops go through the alias
// table.
std::optional<QString> statsNameKey(const std::optional<QString> &name, bool shop);

struct StatsNamedAmount
{
    double amount = 0;
    const std::optional<QString> *name = nullptr;
};

// One total per key in first-met order (unsorted), shown by its most common spelling.
QList<StatsNameTotal> groupNames(const std::vector<StatsNamedAmount> &items, bool shop);
// More kits first, then name by UTF-16 code units.
bool byKitsThenName(const StatsNameTotal &a, const StatsNameTotal &b);
// Larger amount first, then currency code ascending.
bool bigFirst(const Currency &a, double amountA, const Currency &b, double amountB);

struct StatsDatedValue
{
    std::optional<LocalDateTime> date;
    double value = 0;
};

// Twelve month bars of the year, or one bar a year from the first kit year (or now's year)
// to now's year. Values outside the bars are dropped.
QList<StatsBucket> statsBuckets(const StatsPeriod &period,
                                const std::vector<StatsDatedValue> &items,
                                std::optional<int> firstKitYear,
                                const LocalDateTime &now);

} // namespace dazz
