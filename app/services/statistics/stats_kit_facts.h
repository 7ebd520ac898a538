#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QList>

#include "models/project.h"
#include "models/worked_spans.h"
#include "services/statistics/stats_snapshot.h"

namespace dazz {

// The counted sessions of one local calendar year. The hours are added up in the order the
// kits and their logs list the sessions, so a bar's sum is the same as session by session.
struct StatsYearFacts
{
    int year = 0;
    int sessions = 0;
    Duration worked{0};
    double hours = 0;
    std::array<double, 12> monthHours{};
    // the year's earliest session; the first listed of those starting at the same moment
    Instant firstStart{};
    int firstMonth = 0;
    std::uint32_t firstIndex = 0;
};

// What the figures read of one kit, measured once per computation. The walks read these in
// place of the kit, whose record spans many cache lines.
struct StatsKitFacts
{
    const Project *kit = nullptr;
    ProjectStatusTypes status = ProjectStatusTypes::NotReceived;
    DrillType drillType = DrillType::Square;
    // a currency of its own, else the default one
    bool ownCurrency = false;
    // the local years of the kit's dates; the ordered (else received) one with its month
    std::optional<int> orderedYear;
    std::optional<int> receivedYear;
    std::optional<int> startedYear;
    std::optional<int> finishedYear;
    std::optional<int> abandonedYear;
    std::optional<int> orderedOrReceivedYear;
    int orderedOrReceivedMonth = 0;
    Instant finishedAt{};
    std::optional<double> area;
    std::optional<double> cost;
    std::optional<KitDrills> drills;
    Duration counted{0};
    // the earliest and latest start of the counted sessions, when there are any
    Instant earliestStart{};
    Instant latestStart{};
    std::uint32_t sessions = 0;
    std::uint32_t firstLong = 0;
    std::uint32_t endLong = 0;
};

// Space a walk over kits' sessions reuses from kit to kit, so it allocates once.
struct StatsSessionScratch
{
    std::vector<WorkedSpan> spans;
    std::vector<std::uint32_t> order;
};

// The kits of one computation (wishlist items dropped), each measured once, and their counted
// sessions summed per year in one pass over the kits' compact logs, so a period's totals need
// no walk over the sessions. Points into `kits`, which must outlive it.
class StatsFacts
{
public:
    explicit StatsFacts(const QList<Project> &kits);

    const std::vector<StatsKitFacts> &kits() const { return m_kits; }

    // The kit's counted sessions (1 µs to 12 h) in log order, each one's time worked less what
    // the kit's earlier sessions already cover; worked out again into `scratch`, for the few
    // kits a walk needs session by session.
    static std::span<const WorkedSpan> sessionsOf(const StatsKitFacts &kit,
                                                  StatsSessionScratch &scratch);

    // The years of the kit's long sessions (over 12 h), in log order.
    std::span<const int> longSessionYearsOf(const StatsKitFacts &kit) const
    {
        return {m_longYears.data() + kit.firstLong, m_longYears.data() + kit.endLong};
    }

    // Every year with a counted session, ascending.
    const std::vector<StatsYearFacts> &years() const { return m_years; }

private:
    void addSessionsOf(StatsKitFacts &kit, StatsSessionScratch &scratch);

    std::vector<StatsKitFacts> m_kits;
    // counted sessions so far, in the kits' and their logs' order
    std::uint32_t m_sessionCount = 0;
    std::vector<int> m_longYears;
    std::vector<StatsYearFacts> m_years;
};

// Asks for the memory at `address` ahead of its use. A walk over the kits goes from one kit
// record to the next, each far from the last, and waiting for each one's memory in turn
// would take most of the walk.
inline void prefetchStatsRead(const void *address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// How many kits ahead a walk asks for their records.
inline constexpr std::size_t kStatsPrefetchAhead = 8;

// Neither the wishlist flag nor the wishlist status.
bool isStatsKit(const Project &kit);
// CompletedKept, CompletedSold, CompletedGifted.
bool isFinishedStatus(ProjectStatusTypes status);

// A period's test for a session's year, the period's kind looked at once.
class StatsSessionPeriod
{
public:
    explicit StatsSessionPeriod(const StatsPeriod &period);

    bool holds(int year) const { return m_allTime || year == m_year; }

    // a date's year as liesIn() tests the date: a missing one only for all time
    bool holdsDate(const std::optional<int> &year) const
    {
        return m_allTime || (year && *year == m_year);
    }

private:
    bool m_allTime = true;
    int m_year = 0;
};

} // namespace dazz
