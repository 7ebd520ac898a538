#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "models/date_time.h"
#include "models/project.h"

namespace dazz {

// What the yearly recap picture shows about one calendar year. Immutable value.
struct StatsRecap
{
    int year = 0;
    int kits = 0;
    // Typed counts and canvas estimates mixed.
    double drills = 0;
    Duration hours{0};
    std::optional<QString> shop;
    std::optional<QString> artist;
    // At most 9 kits finished in the year with a picture, newest finish first.
    QList<Project> covers;

    bool operator==(const StatsRecap &) const = default;
};

// December: that year; January: the year before; other months: none. Local calendar.
std::optional<int> recapYearAt(const LocalDateTime &moment);
// Always a record, also when nothing was finished in the year.
StatsRecap recapFor(const QList<Project> &kits, int year);

} // namespace dazz
