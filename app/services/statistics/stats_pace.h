#pragma once

#include <optional>

#include <QList>

#include "models/date_time.h"
#include "models/project.h"
#include "services/statistics/stats_snapshot.h"

namespace dazz {

class StatsFacts;
struct StatsKitFacts;

// Far beyond what anyone places (a few hundred to about 1,500 drills an hour, the very fastest
// about 3,000): a finished kit faster than this has a log that misses most of its sessions.
inline constexpr double kMostDrillsAnHour = 5000;

// Whether the kit's counted time is plainly too short for its drills.
bool hasIncompleteLog(const StatsKitFacts &kit);
// The kits the pace would rest on but leaves out for an incomplete log.
int paceLeftOut(const StatsFacts &facts, const LocalDateTime &now);

// The user's drills an hour from the kits finished in the 24 months before now (both ends
// included), whatever the period, leaving out kits with an incomplete log; absent with fewer
// than 3 such kits.
std::optional<Pace> paceFrom(const QList<Project> &kits, const LocalDateTime &now);
std::optional<Pace> paceFrom(const StatsFacts &facts, const LocalDateTime &now);
// Whole hours the kit takes at the pace, at least 1; absent without drills or a rate.
std::optional<Duration> estimateFor(const Project &kit, const Pace &pace);
// The estimate minus the counted time, not below zero.
std::optional<Duration> remainingFor(const Project &kit, const Pace &pace);
std::optional<Duration> remainingFor(const StatsKitFacts &kit, const Pace &pace);

} // namespace dazz
