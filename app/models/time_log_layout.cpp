/*
 * Holds the numeric and state rules behind the time-log cards as free functions without shared
 * state. One group turns durations and widths into chart scales, bar heights and a button
 * arrangement; the other maps the running timer's state to what a stop does or a chip shows.
 */
#include "models/time_log_layout.h"

#include <algorithm>
#include <cmath>

#include "models/labels/formatting_helpers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {
constexpr double kShortestBar = 0.08;
constexpr int kActionsGap = 8;
constexpr int kButtonPadding = 24;
constexpr int kAddIconRoom = 24;
constexpr Duration kShortestKept = 60s;
constexpr Duration kLongestUnasked = 6h;

qint64 wholeSeconds(Duration duration)
{
    // The cast truncates towards zero, so 1.9 s counts as 1.
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}
} // namespace

WeeklyChartScale weeklyChartScale(double maxHours)
{
    // A longest day of 12.5 h gives a top of 14 and, through the last branch, a step of ceil(3.5)
    // = 4, which labels 4, 8 and 12.
    const int top = maxHours > 0 ? static_cast<int>(std::ceil(maxHours)) + 1 : 2;
    int step = 0;
    if (top <= 4)
        step = 1;
    else if (top <= 8)
        step = 2;
    else if (top <= 12)
        step = 3;
    else
        step = static_cast<int>(std::ceil(top / 4.0));
    return {top, step};
}

QString weeklyBarTooltip(Duration total)
{
    return total < 1min ? u"0"_s : formattedHoursDuration(total);
}

QList<double> sessionBarFractions(const QList<Duration> &entries)
{
    Duration longest(0);
    for (const Duration entry : entries)
        longest = std::max(longest, entry);
    QList<double> fractions;
    for (const Duration entry : entries) {
        // Stays 1 when the longest entry is positive but under a second, where the division below
        // would be by zero. Otherwise 30 minutes against 2 hours gives 0.25, and 5 minutes gives
        // 0.04, which the clamp lifts to 0.08.
        double fraction = 1;
        if (longest <= Duration(0))
            fraction = kShortestBar;
        else if (wholeSeconds(longest) > 0)
            fraction = static_cast<double>(wholeSeconds(entry))
                       / static_cast<double>(wholeSeconds(longest));
        fractions.append(std::clamp(fraction, kShortestBar, 1.0));
    }
    return fractions;
}

bool sessionActionsSideBySide(int width, int addLabelWidth, int viewLabelWidth)
{
    // At a width of 300 each half leaves 122 for its label; the add label has to share that with
    // its icon.
    const int half = (width - kActionsGap) / 2 - kButtonPadding;
    return addLabelWidth + kAddIconRoom <= half && viewLabelWidth <= half;
}

TimerStopKind timerStopKind(const RunningTimerState &timer, const LocalDateTime &now)
{
    if (std::holds_alternative<RunningTimerIdle>(timer))
        return TimerStopKind::Nothing;
    // Tested before the long stretch, so too little worked time is dropped without a question.
    // Exactly 60 s is kept.
    if (workedBy(timer, now) < kShortestKept)
        return TimerStopKind::DropShort;
    const auto *running = std::get_if<RunningTimerRunning>(&timer);
    if (running && running->unsavedBy(now) > kLongestUnasked)
        return TimerStopKind::ConfirmLong;
    return TimerStopKind::Save;
}

TimerChipKind
timerChipKind(const RunningTimerState &timer, const QString &projectId, ProjectStatusTypes status)
{
    // The status is not consulted for the timer's own kit; it matters only for offering a start.
    if (timedProjectId(timer) == projectId) {
        return std::holds_alternative<RunningTimerRunning>(timer) ? TimerChipKind::Running
                                                                  : TimerChipKind::Paused;
    }
    const bool anyRunning = std::holds_alternative<RunningTimerRunning>(timer);
    return !anyRunning && status == ProjectStatusTypes::Started ? TimerChipKind::Start
                                                                : TimerChipKind::None;
}

} // namespace dazz
