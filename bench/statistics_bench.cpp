/*
 * Times the statistics calculation over a large generated collection. The kits are built once
 * before the loop, with every field derived from the kit's index, so each run works on identical
 * data. The current time, the currency and the year are fixed too, which keeps the result
 * independent of the day the benchmark runs.
 */
#include <benchmark/benchmark.h>

#include <QList>

#include "services/statistics/stats_calculator.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

// A large collection: every kit with 50 work-log sessions spread over the last years.
QList<Project> largeCollection(int kitCount, int sessionsPerKit)
{
    static const ProjectStatusTypes statuses[] = {ProjectStatusTypes::NotReceived,
                                                  ProjectStatusTypes::ReceivedNotStarted,
                                                  ProjectStatusTypes::Started,
                                                  ProjectStatusTypes::OnHold,
                                                  ProjectStatusTypes::CompletedKept,
                                                  ProjectStatusTypes::CompletedSold,
                                                  ProjectStatusTypes::CompletedGifted,
                                                  ProjectStatusTypes::Abandoned};
    const QString shops[] = {u"DAC"_s, u"Paint Shop"_s, u"Diamond Art Club"_s, u"Other"_s};
    QList<Project> kits;
    kits.reserve(kitCount);
    for (int i = 0; i < kitCount; ++i) {
        // Days stop at 28 so that every month has them. Kit 30 is ordered on 3 July 2023: 2021 +
        // 2, month 1 + 6, day 1 + 2.
        const auto ordered = LocalDateTime::fromFields(2021 + i % 4, 1 + i % 12, 1 + i % 28);
        QList<WorkLogRecord> log;
        log.reserve(sessionsPerKit);
        for (int s = 0; s < sessionsPerKit; ++s) {
            // One session of 90 minutes a day, the first 10 hours after the order. Session 2
            // starts after 58 hours; the last of 50 starts after 1,186 hours, still before the
            // finish date 60 days on.
            const auto start = ordered + Duration(std::chrono::hours(24 * s + 10));
            log.append(WorkLogRecord(u"r%1"_s.arg(s), start, start + Duration(90min)));
        }
        // Every kit carries a finish date, an abandon date and a sale price, whatever its status.
        // Year and shop both follow i % 4, so the kits of one shop share one order year. One kit
        // in ten is priced in dollars and the others name no currency.
        kits.append(Project(i % 3 == 0 ? DrillType::Round : DrillType::Square,
                            FullOrPartialDrillType::Full,
                            statuses[i % 8],
                            {.documentID = u"kit%1"_s.arg(i),
                             .dimensions = PictureDimensions(30 + i % 40, 40),
                             .obtainedFrom = shops[i % 4],
                             .artistName = u"Artist %1"_s.arg(i % 50),
                             .cost = 20 + i % 30,
                             .dateOrdered = ordered,
                             .dateFinished = ordered + Duration(std::chrono::hours(24 * 60)),
                             .dateAbandoned = ordered + Duration(std::chrono::hours(24 * 90)),
                             .priceSold = 50,
                             .workLogRecords = log,
                             .tags = QStringList{u"t%1"_s.arg(i % 20)},
                             .currency = i % 10 == 0 ? std::optional(u"USD"_s) : std::nullopt}));
    }
    return kits;
}

void BM_ComputeStats(benchmark::State &state)
{
    const auto kits = largeCollection(int(state.range(0)), 50);
    const auto now = LocalDateTime::fromFields(2025, 3, 15, 12);
    const auto eur = Currency::fromCode(u"EUR"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(computeStats(eur, now, StatsYear{2024}, kits));
}

// The argument arrives as state.range(0): 5,000 kits with 50 sessions each make 250,000 sessions
// per calculation.
BENCHMARK(BM_ComputeStats)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dazz
