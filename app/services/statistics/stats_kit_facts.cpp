#include "services/statistics/stats_kit_facts.h"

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

bool sessionLiesIn(const StatsPeriod &period, const StatsSessionFacts &session)
{
    if (const auto *year = std::get_if<StatsYear>(&period))
        return session.year == year->year;
    return true;
}

StatsFacts::StatsFacts(const QList<Project> &kits)
{
    m_kits.reserve(std::size_t(kits.size()));
    std::size_t sessionCount = 0;
    for (const auto &kit : kits)
        sessionCount += std::size_t(kit.workLogRecords().size());
    m_sessions.reserve(sessionCount);
    for (const auto &kit : kits) {
        if (!isStatsKit(kit))
            continue;
        StatsKitFacts facts;
        facts.kit = &kit;
        facts.cost = kitCost(kit);
        facts.drills = drillsOf(kit);
        facts.firstSession = std::uint32_t(m_sessions.size());
        // time two counted sessions share is counted with the earlier one only; sessions the
        // statistics leave out cover nothing
        const QList<Duration> distinct = distinctWorkedTimes(countedSessionsOf(kit));
        qsizetype next = 0;
        for (const auto &session : kit.workLogRecords()) {
            Duration worked = session.duration();
            const bool counted = isCountedDuration(worked);
            if (!counted && !isLongDuration(worked))
                continue;
            if (counted)
                worked = distinct[next++];
            const LocalDateTime &start = session.timeStarted();
            m_sessions.push_back({start.instant(), start.year(), start.month(), worked, counted});
            if (counted)
                facts.counted += worked;
        }
        facts.endSession = std::uint32_t(m_sessions.size());
        m_kits.push_back(facts);
    }
}

} // namespace dazz
