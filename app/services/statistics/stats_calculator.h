#pragma once

#include <QList>

#include "models/currency.h"
#include "models/date_time.h"
#include "models/project.h"
#include "services/statistics/stats_snapshot.h"

namespace dazz {

class StatsFacts;

// The statistics of a kit list (wishlist items are dropped first) for a period, as seen at
// `now`. Amounts in the default currency are added up; other currencies are kept apart and
// never converted. Pure and synchronous: the same inputs always give the same snapshot, and
// no kit data makes it fail.
StatsSnapshot computeStats(const Currency &defaultCurrency,
                           const LocalDateTime &now,
                           const StatsPeriod &period,
                           const QList<Project> &kits);

// The period at a glance; `waiting` is passed through. Also the heart of the yearly recap.
StatsOverview statsOverview(const StatsFacts &facts, const StatsPeriod &period, int waiting);

} // namespace dazz
