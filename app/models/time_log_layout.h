#pragma once

#include <QList>
#include <QString>

#include "models/date_time.h"
#include "models/project_enums.h"
#include "models/running_timer_state.h"

namespace dazz {

// The value axis of the last-seven-days chart, in whole hours from 0 to `top`.
struct WeeklyChartScale
{
    int top = 2;
    int step = 1;

    bool operator==(const WeeklyChartScale &) const = default;
};

// The top is the ceiling of the longest day plus one (2 for an empty week); the step keeps
// the labels at four or fewer.
WeeklyChartScale weeklyChartScale(double maxHours);
// A day's bar tooltip: "0" under a minute, else the English hours and minutes.
QString weeklyBarTooltip(Duration total);

// The heights of the sessions card's bars as fractions of its height, by whole seconds of
// each entry against the longest, never under 0.08 nor over 1.
QList<double> sessionBarFractions(const QList<Duration> &entries);

// Whether the sessions card's two buttons fit side by side in `width`, given their labels'
// one-line widths; otherwise they are stacked.
bool sessionActionsSideBySide(int width, int addLabelWidth, int viewLabelWidth);

// What stopping the timer does at `now`: a session under a minute is dropped, a running
// stretch over six hours is first shown for correction, anything else is saved.
enum class TimerStopKind
{
    Nothing, // idle
    DropShort,
    ConfirmLong,
    Save,
};

TimerStopKind timerStopKind(const RunningTimerState &timer, const LocalDateTime &now);

// What a kit card's timer chip shows: the kit's own timer, or a start for a started kit
// while no timer runs (a paused one of another kit may be replaced), else nothing.
enum class TimerChipKind
{
    None,
    Start,
    Running,
    Paused,
};

TimerChipKind
timerChipKind(const RunningTimerState &timer, const QString &projectId, ProjectStatusTypes status);

} // namespace dazz
