#pragma once

#include <QList>

#include "models/project.h"

namespace dazz::test {

// 10:00 local on the day; build only after the time zone is pinned.
LocalDateTime at(int year, int month, int day, int hour = 10, int minute = 0);
WorkLogRecord session(const LocalDateTime &start, Duration worked);
Project
kit(ProjectStatusTypes status, Project::Changes changes, DrillType type = DrillType::Square);
// About 40 kits whose snapshot on 15 March 2025 at noon is worked out by hand in the tests.
QList<Project> fixtureKits();

} // namespace dazz::test
