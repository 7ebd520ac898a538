/*
 * Chooses the stretch of time shown around an entry and converts between times and fractions of
 * that stretch. Grid work runs on whole minutes through minutesTo() and at(), which share one day
 * zero, so tick times are multiples of the step from that midnight. fractionOf() and timeAt() work
 * on durations from the window's start instead, and are inverses up to rounding.
 */
#include "models/timeline_window.h"

#include <algorithm>
#include <cmath>

#include <QDate>

#include "models/time_entry_draft.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
const QDate kFirstDay(2000, 1, 1);
constexpr qint64 kTimelineWindowMinutesPerDay = 1440;
constexpr double kMostTicks = 5.5;
constexpr double kShortestSpan = 120;
constexpr double kLeastPad = 20;
// Ascending, because around() takes the first step that fits.
constexpr int kSteps[] = {30, 60, 120, 240, 480, 720, 1440};
} // namespace

TimelineWindow::TimelineWindow(LocalDateTime start, LocalDateTime end, int stepMinutes)
    : m_start(std::move(start))
    , m_end(std::move(end))
    , m_step(stepMinutes)
{}

double TimelineWindow::minutesTo(const LocalDateTime &at)
{
    const qint64 days = kFirstDay.daysTo(at.date());
    return static_cast<double>(days * kTimelineWindowMinutesPerDay + at.hour() * 60 + at.minute())
           + at.second() / 60.0 + at.millisecond() / 60000.0;
}

LocalDateTime TimelineWindow::at(qint64 minutes)
{
    // Integer division truncates towards zero, so negative minutes are rounded down by hand: -1
    // gives day -1 and minute 1439, which is 23:59 on 31 December 1999.
    const qint64 days =
        minutes >= 0
            ? minutes / kTimelineWindowMinutesPerDay
            : -((-minutes + kTimelineWindowMinutesPerDay - 1) / kTimelineWindowMinutesPerDay);
    const qint64 minuteOfDay = minutes - days * kTimelineWindowMinutesPerDay;
    const QDate date = kFirstDay.addDays(days);
    return LocalDateTime::fromFields(date.year(),
                                     date.month(),
                                     date.day(),
                                     static_cast<int>(minuteOfDay / 60),
                                     static_cast<int>(minuteOfDay % 60));
}

TimelineWindow TimelineWindow::around(const TimeEntryDraft &draft)
{
    const double s = std::floor(minutesTo(draft.start()));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(draft.length()).count();
    // Rounded up to whole minutes and at least 1, so an empty draft still gets a window.
    const double length = std::max(1.0, std::ceil(static_cast<double>(seconds) / 60.0));
    // An entry from 9:10 to 10:10 first gets 20 minutes a side; 100 is under 120, so the pad
    // becomes 30. The span of 120 takes step 30, and rounding 8:40 and 10:40 outwards gives 8:30
    // to 11:00.
    double pad = std::max(0.25 * length, kLeastPad);
    if (length + 2 * pad < kShortestSpan)
        pad = (kShortestSpan - length) / 2;
    const double span = length + 2 * pad;
    int step = 0;
    for (const int candidate : kSteps) {
        if (span / candidate <= kMostTicks) {
            step = candidate;
            break;
        }
    }
    // Reached when the span exceeds 5.5 days (7920 minutes): 8000 minutes gives a step of two
    // days.
    if (step == 0)
        step = static_cast<int>(kTimelineWindowMinutesPerDay
                                * std::ceil(span / (kMostTicks * kTimelineWindowMinutesPerDay)));
    const auto first = static_cast<qint64>(std::floor((s - pad) / step)) * step;
    const auto last = static_cast<qint64>(std::ceil((s + length + pad) / step)) * step;
    return TimelineWindow(at(first), at(last), step);
}

QList<LocalDateTime> TimelineWindow::ticks() const
{
    // The edges may lie off the grid after shifted(), so the ticks are rounded inwards: a start of
    // 8:10 with step 30 has its first tick at 8:30.
    const auto first = static_cast<qint64>(std::ceil(minutesTo(m_start) / m_step));
    const auto last = static_cast<qint64>(std::floor(minutesTo(m_end) / m_step));
    QList<LocalDateTime> ticks;
    for (qint64 k = first; k <= last; ++k)
        ticks.append(at(k * m_step));
    return ticks;
}

QList<LocalDateTime> TimelineWindow::midnights() const
{
    QList<LocalDateTime> midnights;
    for (const LocalDateTime &tick : ticks()) {
        // Only ticks are looked at, so a step of several days passes over the midnights between
        // them.
        if (tick.hour() == 0 && tick.minute() == 0 && m_start < tick && tick < m_end)
            midnights.append(tick);
    }
    return midnights;
}

double TimelineWindow::fractionOf(const LocalDateTime &at) const
{
    // An empty or reversed window puts every time at 0 instead of dividing by zero or flipping the
    // axis.
    const auto whole = static_cast<double>(length().count());
    if (whole <= 0)
        return 0;
    return static_cast<double>((at - m_start).count()) / whole;
}

LocalDateTime TimelineWindow::timeAt(double fraction) const
{
    // The fraction is not clamped; values outside 0 to 1 give times beyond the edges.
    const auto offset =
        static_cast<Duration::rep>(std::llround(static_cast<double>(length().count()) * fraction));
    return m_start + Duration(offset);
}

TimelineWindow TimelineWindow::shifted(Duration by) const
{
    return TimelineWindow(m_start + by, m_end + by, m_step);
}

QString TimelineWindow::toString() const
{
    return u"TimelineWindow(%1 – %2, step %3)"_s.arg(m_start.toString(), m_end.toString())
        .arg(m_step);
}

} // namespace dazz
