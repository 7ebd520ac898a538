/*
 * Answers small questions from the statistics records: period membership, hint names, a shape's
 * rate, the waiting total and the mean session. The functions change nothing and keep no state, so
 * results follow the fields at the time of the call.
 */
#include "services/statistics/stats_snapshot.h"

using namespace Qt::StringLiterals;

namespace dazz {

bool liesIn(const StatsPeriod &period, const std::optional<LocalDateTime> &date)
{
    if (const auto *year = std::get_if<StatsYear>(&period))
        return year->contains(date);
    return true;
}

QString analyticsName(StatsHintKind kind)
{
    switch (kind) {
    case StatsHintKind::NoFinishDate:
        return u"no_finish_date"_s;
    case StatsHintKind::NoPrice:
        return u"no_price"_s;
    case StatsHintKind::LongSession:
        return u"long_session"_s;
    }
    // Reached only by a value outside the enumerators; having no default lets compilers warn about
    // an unhandled kind.
    return {};
}

QString toString(StatsHintKind kind)
{
    switch (kind) {
    case StatsHintKind::NoFinishDate:
        return u"StatsHintKind.noFinishDate"_s;
    case StatsHintKind::NoPrice:
        return u"StatsHintKind.noPrice"_s;
    case StatsHintKind::LongSession:
        return u"StatsHintKind.longSession"_s;
    }
    return {};
}

double Pace::forShape(std::optional<StatsDrillShape> shape) const
{
    if (shape) {
        for (const auto &[key, rate] : byShape) {
            if (key == *shape)
                return rate;
        }
    }
    return perHour;
}

int StatsStash::waiting() const
{
    int total = 0;
    for (const auto &entry : byStatus)
        total += entry.second;
    return total;
}

std::optional<Duration> StatsTime::averageSession() const
{
    if (sessions == 0)
        return std::nullopt;
    // Counts logged in microsecond ticks: 100 s over 3 sessions gives 33 s, the last second
    // dropped.
    const auto seconds = logged.count() / 1'000'000;
    return std::chrono::duration_cast<Duration>(std::chrono::seconds(seconds / sessions));
}

} // namespace dazz
