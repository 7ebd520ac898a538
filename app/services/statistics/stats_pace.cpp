/*
 * Derives a drills-per-hour rate from recently finished kits and turns it into time estimates for
 * other kits. paceCandidates picks the kits, hasIncompleteLog sieves them, and paceFrom sums the
 * rest overall and by shape. An estimate divides a kit's drills by the rate, and the remaining
 * time takes the counted time off that.
 */
#include "services/statistics/stats_pace.h"

#include <array>
#include <cmath>
#include <vector>

#include "services/statistics/stats_kit_facts.h"
#include "services/statistics/stats_measures.h"

using namespace std::chrono_literals;

namespace dazz {

namespace {

// Applies to the overall pace and to each shape's rate separately.
constexpr int kMinimumSamples = 3;

std::optional<Duration>
estimateOf(const std::optional<KitDrills> &drills, DrillType drillType, const Pace &pace)
{
    // The test below keeps a zero, negative or NaN rate out of the division.
    const double rate = pace.forShape(drillShapeOf(drillType));
    if (!drills || !(rate > 0))
        return std::nullopt;
    // 19200 drills at 700 an hour are 27.4, so 27 hours; 100 drills would round to 0 and are
    // raised to 1.
    const double hours = std::max(1.0, std::round(drills->drills / rate));
    return std::chrono::hours(static_cast<std::int64_t>(hours));
}

std::optional<Duration> remainingOf(std::optional<Duration> estimate, Duration counted)
{
    if (!estimate)
        return std::nullopt;
    return std::max(Duration{0}, *estimate - counted);
}

} // namespace

namespace {

// The finished kits of the 24 months before now that have drills and an hour of counted time.
std::vector<const StatsKitFacts *> paceCandidates(const StatsFacts &facts, const LocalDateTime &now)
{
    const Instant windowStart = monthsBefore(now, 24).instant();
    std::vector<const StatsKitFacts *> candidates;
    for (const auto &kit : facts.kits()) {
        // finishedYear tells whether there is a finish date at all; finishedAt alone cannot. The
        // pointers collected here lead into `facts`, which must outlive them.
        if (!isFinishedStatus(kit.status) || !kit.finishedYear || !kit.drills || kit.counted < 1h)
            continue;
        if (kit.finishedAt < windowStart || kit.finishedAt > now.instant())
            continue;
        candidates.push_back(&kit);
    }
    return candidates;
}

} // namespace

bool hasIncompleteLog(const StatsKitFacts &kit)
{
    // Without drills or counted time there is no speed to judge, so the log is not called
    // incomplete.
    if (!kit.drills || kit.counted <= Duration{0})
        return false;
    const double hours = hoursOf(kit.counted);
    // hoursOf drops part seconds, so time under one second gives 0 hours and must be caught before
    // the division. 10000 drills in 1.5 hours make 6667 an hour, which is over the limit.
    return hours <= 0 || kit.drills->drills / hours > kMostDrillsAnHour;
}

int paceLeftOut(const StatsFacts &facts, const LocalDateTime &now)
{
    int leftOut = 0;
    // Starts from the same candidates as paceFrom, so each one is either part of the sums there or
    // counted here.
    for (const StatsKitFacts *kit : paceCandidates(facts, now))
        leftOut += hasIncompleteLog(*kit) ? 1 : 0;
    return leftOut;
}

std::optional<Pace> paceFrom(const StatsFacts &facts, const LocalDateTime &now)
{
    struct Sum
    {
        double drills = 0;
        Duration time{0};
        int kits = 0;
    };

    Sum all;
    // Indexed by the value of StatsDrillShape, so a further shape needs a larger array.
    std::array<Sum, 3> byShape{};
    for (const StatsKitFacts *kit : paceCandidates(facts, now)) {
        // a kit whose log misses most of its sessions would make every estimate far too short
        if (hasIncompleteLog(*kit))
            continue;
        for (Sum *sum : {&all, &byShape[std::size_t(drillShapeOf(kit->drillType))]}) {
            sum->drills += kit->drills->drills;
            sum->time += kit->counted;
            sum->kits += 1;
        }
    }
    if (all.kits < kMinimumSamples)
        return std::nullopt;
    Pace pace;
    // Divides the sums, so long kits weigh more: 1000 drills in 1 h twice and 30000 in 50 h give
    // 615, not the 867 of averaged rates.
    pace.perHour = all.drills / hoursOf(all.time);
    pace.kits = all.kits;
    for (const StatsDrillShape shape :
         {StatsDrillShape::Square, StatsDrillShape::Round, StatsDrillShape::Special}) {
        const Sum &sum = byShape[std::size_t(shape)];
        // Two square and two round kits give an overall pace but no rate by shape.
        if (sum.kits >= kMinimumSamples)
            pace.byShape.emplace_back(shape, sum.drills / hoursOf(sum.time));
    }
    return pace;
}

std::optional<Pace> paceFrom(const QList<Project> &kits, const LocalDateTime &now)
{
    return paceFrom(StatsFacts(kits), now);
}

std::optional<Duration> estimateFor(const Project &kit, const Pace &pace)
{
    return estimateOf(drillsOf(kit), kit.drillType(), pace);
}

std::optional<Duration> remainingFor(const Project &kit, const Pace &pace)
{
    return remainingOf(estimateFor(kit, pace), countedDuration(kit));
}

std::optional<Duration> remainingFor(const StatsKitFacts &kit, const Pace &pace)
{
    return remainingOf(estimateOf(kit.drills, kit.drillType, pace), kit.counted);
}

} // namespace dazz
