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

// A log kept out of order: its counted sessions' worked times again, cut in the order they
// started.
void recutOutOfOrderSessions(const QList<WorkLogRecord> &log,
                             std::span<StatsSessionFacts> sessions,
                             std::vector<WorkedSpan> &spans,
                             std::vector<std::uint32_t> &order)
{
    spans.clear();
    for (const WorkLogRecord &record : log) {
        if (const Duration worked = record.duration(); isCountedDuration(worked))
            spans.push_back({record.timeStarted().instant(), record.timeEnded().instant(), worked});
    }
    takeOffSharedTime(spans, order);
    for (std::size_t i = 0; i < sessions.size(); ++i)
        sessions[i].worked = spans[i].worked;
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
    std::size_t sessionCount = 0;
    for (const auto &kit : kits)
        sessionCount += std::size_t(kit.workLogRecords().size());
    m_sessions.reserve(sessionCount);
    // scratch space for logs kept out of order
    std::vector<WorkedSpan> spans;
    std::vector<std::uint32_t> order;
    for (const auto &kit : kits) {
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
        facts.firstSession = std::uint32_t(m_sessions.size());
        facts.firstLong = std::uint32_t(m_longYears.size());
        // time two counted sessions share is counted with the earlier one only; sessions the
        // statistics leave out cover nothing
        SharedTimeCutter cutter;
        bool inOrder = true;
        Instant lastStart = Instant::min();
        for (const WorkLogRecord &session : kit.workLogRecords()) {
            Duration worked = session.duration();
            const LocalDateTime &start = session.timeStarted();
            if (isLongDuration(worked)) {
                m_longYears.push_back(start.year());
                continue;
            }
            // sessions of no length are not kept
            if (!isCountedDuration(worked))
                continue;
            inOrder = inOrder && start.instant() >= lastStart;
            lastStart = start.instant();
            if (inOrder)
                worked = cutter.cut({start.instant(), session.timeEnded().instant(), worked});
            m_sessions.push_back(
                {start.instant(), worked, start.year(), std::int8_t(start.month())});
        }
        facts.endSession = std::uint32_t(m_sessions.size());
        facts.endLong = std::uint32_t(m_longYears.size());
        if (!inOrder) {
            recutOutOfOrderSessions(
                kit.workLogRecords(),
                {m_sessions.data() + facts.firstSession, m_sessions.data() + facts.endSession},
                spans,
                order);
        }
        addSessionsOf(facts);
        m_kits.push_back(facts);
    }
}

StatsYearFacts &StatsFacts::yearFacts(int year)
{
    auto found = std::lower_bound(
        m_years.begin(), m_years.end(), year, [](const StatsYearFacts &entry, int y) {
            return entry.year < y;
        });
    if (found == m_years.end() || found->year != year) {
        StatsYearFacts entry;
        entry.year = year;
        found = m_years.insert(found, entry);
    }
    return *found;
}

void StatsFacts::addSessionsOf(StatsKitFacts &kit)
{
    if (kit.firstSession == kit.endSession)
        return;
    // kept in locals, as the stores into the year's sums could otherwise alias them
    Duration counted{0};
    Instant earliest = m_sessions[kit.firstSession].start;
    Instant latest = earliest;
    // consecutive sessions mostly share their year
    StatsYearFacts *year = nullptr;
    for (std::uint32_t i = kit.firstSession; i < kit.endSession; ++i) {
        const StatsSessionFacts &session = m_sessions[i];
        counted += session.worked;
        earliest = std::min(earliest, session.start);
        latest = std::max(latest, session.start);
        if (!year || year->year != session.year)
            year = &yearFacts(session.year);
        if (year->sessions == 0 || session.start < year->firstStart) {
            year->firstStart = session.start;
            year->firstMonth = session.month;
            year->firstIndex = i;
        }
        const double hours = hoursOf(session.worked);
        ++year->sessions;
        year->worked += session.worked;
        year->hours += hours;
        year->monthHours[std::size_t(session.month - 1)] += hours;
    }
    kit.counted = counted;
    kit.earliestStart = earliest;
    kit.latestStart = latest;
}

} // namespace dazz
