#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/project.h"
#include "services/collection_export/collection_tables.h"

using namespace Qt::StringLiterals;

namespace {

// 5,000 kits, each with a cover, two progress photos, two colours and a work session.
QList<dazz::Project> kits()
{
    QList<dazz::Project> list;
    const auto day = dazz::LocalDateTime::fromFields(2024, 3, 5, 10);
    for (int i = 0; i < 5'000; ++i) {
        const QString id = u"kit-%1"_s.arg(i);
        list << dazz::Project(dazz::DrillType::Round,
                              dazz::FullOrPartialDrillType::Full,
                              dazz::ProjectStatusTypes::Started)
                    .copyWith(
                        {.documentID = id,
                         .imageUrl = u"https://photos.test/%1/cover.jpg"_s.arg(i),
                         .projectName = u"Kit, number %1"_s.arg(i),
                         .cost = 12.5,
                         .notes = u"Bought at the \"spring\" sale"_s,
                         .workLogRecords = QList<dazz::WorkLogRecord>{dazz::WorkLogRecord(
                             u"w"_s, day, day + std::chrono::minutes(95))},
                         .bagsRequired =
                             QList<dazz::BagsRequiredRecord>{
                                 dazz::BagsRequiredRecord(dazz::DrillType::Round, u"dmc_310"_s, 2),
                                 dazz::BagsRequiredRecord(dazz::DrillType::Round, u"dmc_321"_s, 1)},
                         .progressImages = QList<dazz::ProgressImageRecord>{
                             dazz::ProgressImageRecord(u"https://photos.test/a.jpg"_s, u"1"_s),
                             dazz::ProgressImageRecord(u"https://photos.test/b.jpg"_s, u"2"_s)}});
    }
    return list;
}

void BM_CollectionTables5000Kits(benchmark::State &state)
{
    const auto l10n = dazz::lookupAppLocalizations(u"en"_s);
    const QList<dazz::Project> collection = kits();
    const dazz::CollectionTables tables(
        *l10n,
        [](const QString &id) {
            return dazz::ColorLabel{id, u"Name"_s, u"DMC"_s};
        },
        dazz::Currency::fromCode(u"USD"_s));
    for (auto _ : state) {
        qsizetype bytes = 0;
        bytes += dazz::CollectionTables::csvBytes(tables.projects(collection, {})).size();
        bytes += dazz::CollectionTables::csvBytes(tables.projectColors(collection)).size();
        bytes += dazz::CollectionTables::csvBytes(tables.workLog(collection)).size();
        bytes += dazz::CollectionTables::csvBytes(tables.photos(collection, std::nullopt)).size();
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_CollectionTables5000Kits)->Unit(benchmark::kMillisecond);

void BM_CollectionJson5000Rows(benchmark::State &state)
{
    const auto columns = std::make_shared<const QStringList>(QStringList{u"id"_s,
                                                                         u"projectName"_s,
                                                                         u"isWishList"_s,
                                                                         u"bagsRequired"_s,
                                                                         u"progressImages"_s,
                                                                         u"notes"_s});
    std::vector<dazz::SqlRow> rows;
    for (int i = 0; i < 5'000; ++i) {
        rows.emplace_back(
            columns,
            std::vector<dazz::SqlValue>{
                u"kit-%1"_s.arg(i),
                u"Kit %1"_s.arg(i),
                std::int64_t{0},
                u"[{\"drillType\":\"Round\",\"colorId\":\"dmc_310\",\"bagsRequired\":2}]"_s,
                u"[{\"imageUrl\":\"https://photos.test/a.jpg\",\"title\":\"1\"}]"_s,
                u"Notes"_s});
    }
    for (auto _ : state) {
        const auto json =
            dazz::collectionJson(std::nullopt, dazz::Instant{}, std::nullopt, rows, {}, {});
        benchmark::DoNotOptimize(json.dump(2).size());
    }
}

BENCHMARK(BM_CollectionJson5000Rows)->Unit(benchmark::kMillisecond);

} // namespace
