#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QList>

#include "models/project.h"
#include "services/statistics/stats_snapshot.h"

namespace dazz {

// One counted or long session with its local calendar month worked out once. Kept small: the
// figures walk every session of the collection several times.
struct StatsSessionFacts
{
    Instant start;
    Duration worked{0};
    std::int16_t year = 0;
    std::int8_t month = 0;
    bool counted = false; // else long: sessions of no length are not kept
};

// What the figures read of one kit, measured once per computation.
struct StatsKitFacts
{
    const Project *kit = nullptr;
    std::optional<double> cost;
    std::optional<KitDrills> drills;
    Duration counted{0};
    std::uint32_t firstSession = 0;
    std::uint32_t endSession = 0;
};

// The kits of one computation (wishlist items dropped), each measured once, so the sections
// do not take every session's local date apart again. Points into `kits`, which must outlive
// it.
class StatsFacts
{
public:
    explicit StatsFacts(const QList<Project> &kits);

    const std::vector<StatsKitFacts> &kits() const { return m_kits; }

    const StatsSessionFacts *sessionsBegin(const StatsKitFacts &kit) const
    {
        return m_sessions.data() + kit.firstSession;
    }

    const StatsSessionFacts *sessionsEnd(const StatsKitFacts &kit) const
    {
        return m_sessions.data() + kit.endSession;
    }

    const std::vector<StatsSessionFacts> &sessions() const { return m_sessions; }

private:
    std::vector<StatsKitFacts> m_kits;
    std::vector<StatsSessionFacts> m_sessions;
};

// Neither the wishlist flag nor the wishlist status.
bool isStatsKit(const Project &kit);
// CompletedKept, CompletedSold, CompletedGifted.
bool isFinishedStatus(ProjectStatusTypes status);
// A session's year and month against a period.
bool sessionLiesIn(const StatsPeriod &period, const StatsSessionFacts &session);

} // namespace dazz
