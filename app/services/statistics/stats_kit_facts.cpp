#include "services/statistics/stats_kit_facts.h"

#include <algorithm>

#include "models/worked_spans.h"
#include "services/statistics/stats_measures.h"

namespace dazz {

bool isStatsKit(const Project &kit)
{
    return !kit.isWishList() && kit.status() != ProjectStatusTypes::WishList;
}

bool isFinishedStatus(ProjectStatusTypes status)
{
    return status == ProjectStatusTypes::CompletedKept
           || status == ProjectStatusTypes::CompletedSold
           || status == ProjectStatusTypes::CompletedGifted;
}

StatsSessionPeriod::StatsSessionPeriod(const StatsPeriod &period)
{
    if (const auto *year = std::get_if<StatsYear>(&period)) {
        m_allTime = false;
        m_year = year->year;
    }
}

namespace {

// The log's counted sessions into `scratch.spans` in log order, shared time cut. Sessions the
// statistics leave out cover nothing.
void collectCountedSessions(const QList<WorkedSpan> &log, StatsSessionScratch &scratch)
{
    scratch.spans.clear();
    for (const WorkedSpan &span : log) {
        if (isCountedDuration(span.worked))
            scratch.spans.push_back(span);
    }
    takeOffSharedTime(scratch.spans, scratch.order);
}

StatsYearFacts &statsYearFactsOf(std::vector<StatsYearFacts> &years, int year)
{
    auto found =
        std::lower_bound(years.begin(), years.end(), year, [](const StatsYearFacts &entry, int y) {
            return entry.year < y;
        });
    if (found == years.end() || found->year != year) {
        StatsYearFacts entry;
        entry.year = year;
        found = years.insert(found, entry);
    }
    return *found;
}

// Adds a kit's counted sessions, in log order, to the kit's figures and to the sums of their
// years; `take` gives a span's worked time, or false for a span that is not counted. `index`
// is the first session's place among all kits' sessions; gives the place after the last. The
// sums of the year and month the sessions are in stay in locals while the sessions run on
// (the same additions in the same order), so no addition waits for the store of the one
// before.
template <typename Take>
std::uint32_t addCountedSessions(std::vector<StatsYearFacts> &years,
                                 std::span<const WorkedSpan> log,
                                 Take take,
                                 StatsKitFacts &kit,
                                 std::uint32_t index)
{
    const std::uint32_t firstIndex = index;
    Duration counted{0};
    Instant earliest{};
    Instant latest{};
    StatsYearFacts *year = nullptr;
    int sessions = 0;
    Duration worked{0};
    double hours = 0;
    int month = 0;
    double monthHours = 0;
    const auto leaveYear = [&] {
        year->monthHours[std::size_t(month - 1)] = monthHours;
        year->sessions = sessions;
        year->worked = worked;
        year->hours = hours;
    };
    for (const WorkedSpan &span : log) {
        Duration sessionWorked{0};
        if (!take(span, sessionWorked))
            continue;
        if (!year || span.startYear != year->year) {
            if (year)
                leaveYear();
            year = &statsYearFactsOf(years, span.startYear);
            sessions = year->sessions;
            worked = year->worked;
            hours = year->hours;
            month = 0;
        }
        if (span.startMonth != month) {
            if (month != 0)
                year->monthHours[std::size_t(month - 1)] = monthHours;
            month = span.startMonth;
            monthHours = year->monthHours[std::size_t(month - 1)];
        }
        if (index == firstIndex) {
            earliest = span.start;
            latest = span.start;
        }
        counted += sessionWorked;
        earliest = std::min(earliest, span.start);
        latest = std::max(latest, span.start);
        if (sessions == 0 || span.start < year->firstStart) {
            year->firstStart = span.start;
            year->firstMonth = span.startMonth;
            year->firstIndex = index;
        }
        ++index;
        const double sessionHours = hoursOf(sessionWorked);
        ++sessions;
        worked += sessionWorked;
        hours += sessionHours;
        monthHours += sessionHours;
    }
    if (!year)
        return index;
    leaveYear();
    kit.sessions = index - firstIndex;
    kit.counted = counted;
    kit.earliestStart = earliest;
    kit.latestStart = latest;
    return index;
}

// The cache lines of a kit's record, its first field to its last.
void prefetchKitRecord(const Project &kit)
{
    const auto *line = reinterpret_cast<const char *>(&kit.documentID());
    const auto *last = reinterpret_cast<const char *>(&kit.workedSpans());
    for (; line <= last; line += 64)
        prefetchStatsRead(line);
}

std::optional<int> statsFactsYearOf(const std::optional<LocalDateTime> &date)
{
    if (!date)
        return std::nullopt;
    return date->year();
}

} // namespace

StatsFacts::StatsFacts(const QList<Project> &kits)
{
    m_kits.reserve(std::size_t(kits.size()));
    StatsSessionScratch scratch;
    const auto count = std::size_t(kits.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kStatsPrefetchAhead < count)
            prefetchKitRecord(kits[qsizetype(i + kStatsPrefetchAhead)]);
        // its record asked for earlier, a kit nearer ahead can say where its log lies
        if (i + kStatsPrefetchAhead / 2 < count)
            prefetchStatsRead(
                kits[qsizetype(i + kStatsPrefetchAhead / 2)].workedSpans().constData());
        const Project &kit = kits[qsizetype(i)];
        if (!isStatsKit(kit))
            continue;
        StatsKitFacts facts;
        facts.kit = &kit;
        facts.status = kit.status();
        facts.drillType = kit.drillType();
        facts.ownCurrency = kit.currency().has_value();
        facts.orderedYear = statsFactsYearOf(kit.dateOrdered());
        facts.receivedYear = statsFactsYearOf(kit.dateReceived());
        facts.startedYear = statsFactsYearOf(kit.dateStarted());
        facts.finishedYear = statsFactsYearOf(kit.dateFinished());
        facts.abandonedYear = statsFactsYearOf(kit.dateAbandoned());
        if (const auto &ordered = kit.dateOrdered() ? kit.dateOrdered() : kit.dateReceived()) {
            facts.orderedOrReceivedYear = ordered->year();
            facts.orderedOrReceivedMonth = ordered->month();
        }
        if (kit.dateFinished())
            facts.finishedAt = kit.dateFinished()->instant();
        facts.area = canvasAreaCm2(kit);
        facts.cost = kitCost(kit);
        facts.drills = drillsOf(kit);
        addSessionsOf(facts, scratch);
        m_kits.push_back(facts);
    }
}

std::span<const WorkedSpan> StatsFacts::sessionsOf(const StatsKitFacts &kit,
                                                   StatsSessionScratch &scratch)
{
    collectCountedSessions(kit.kit->workedSpans(), scratch);
    return scratch.spans;
}

void StatsFacts::addSessionsOf(StatsKitFacts &kit, StatsSessionScratch &scratch)
{
    const QList<WorkedSpan> &log = kit.kit->workedSpans();
    kit.firstLong = std::uint32_t(m_longYears.size());
    bool inOrder = true;
    Instant lastStart = Instant::min();
    for (const WorkedSpan &span : log) {
        if (isLongDuration(span.worked)) {
            m_longYears.push_back(span.startYear);
        } else if (isCountedDuration(span.worked)) {
            inOrder = inOrder && span.start >= lastStart;
            lastStart = span.start;
        }
    }
    kit.endLong = std::uint32_t(m_longYears.size());
    if (inOrder) {
        // a log is mostly kept in the order it was worked: cut as the sessions are added
        SharedTimeCutter cutter;
        const auto cut = [&cutter](const WorkedSpan &span, Duration &worked) {
            if (!isCountedDuration(span.worked))
                return false;
            worked = cutter.cut(span);
            return true;
        };
        m_sessionCount = addCountedSessions(m_years, log, cut, kit, m_sessionCount);
        return;
    }
    collectCountedSessions(log, scratch);
    const auto asCut = [](const WorkedSpan &span, Duration &worked) {
        worked = span.worked;
        return true;
    };
    m_sessionCount = addCountedSessions(m_years, scratch.spans, asCut, kit, m_sessionCount);
}

} // namespace dazz
