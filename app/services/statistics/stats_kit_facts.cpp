#include "services/statistics/stats_kit_facts.h"

#include <algorithm>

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
    std::vector<qsizetype> counted; // indices of one kit's counted sessions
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
        const QList<WorkLogRecord> &log = kit.workLogRecords();
        counted.clear();
        for (qsizetype i = 0; i < log.size(); ++i) {
            if (isCountedDuration(log[i].duration()))
                counted.push_back(i);
        }
        const QList<Duration> distinct = distinctWorkedTimes(log, counted);
        std::size_t next = 0;
        for (qsizetype i = 0; i < log.size(); ++i) {
            const auto &session = log[i];
            Duration worked{0};
            const bool isCounted = next < counted.size() && counted[next] == i;
            if (isCounted) {
                worked = distinct[qsizetype(next++)];
            } else {
                worked = session.duration();
                if (!isLongDuration(worked))
                    continue;
            }
            const LocalDateTime &start = session.timeStarted();
            m_sessions.push_back({start.instant(),
                                  worked,
                                  // a year no period reaches stays out of every period
                                  std::int16_t(std::clamp(start.year(), -32768, 32767)),
                                  std::int8_t(start.month()),
                                  isCounted});
            if (isCounted)
                facts.counted += worked;
        }
        facts.endSession = std::uint32_t(m_sessions.size());
        m_kits.push_back(facts);
    }
}

} // namespace dazz
