#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include "backend_context.h"
#include "backend_fixture.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/project.h"
#include "repos/projects_repository_powersync.h"
#include "repos/projects_repository_rows.h"
#include "run_task.h"
#include "services/collection_export/collection_export_service.h"
#include "services/collection_export/collection_tables.h"
#include "services/color_codes_service.h"
#include "sync/sync_database.h"

using namespace Qt::StringLiterals;

namespace {

// `count` kits, each with a cover, two progress photos, two colours and a work session.
QList<dazz::Project> kits(int count = 5'000)
{
    QList<dazz::Project> list;
    const auto day = dazz::LocalDateTime::fromFields(2024, 3, 5, 10);
    for (int i = 0; i < count; ++i) {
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

// range(0) kits: 2,000 and 5,000 tell whether the time grows with the kits alone.
void BM_CollectionTables(benchmark::State &state)
{
    const auto l10n = dazz::lookupAppLocalizations(u"en"_s);
    const QList<dazz::Project> collection = kits(static_cast<int>(state.range(0)));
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

BENCHMARK(BM_CollectionTables)
    ->ArgName("kits")
    ->Arg(2'000)
    ->Arg(5'000)
    ->Unit(benchmark::kMillisecond);

void BM_CollectionJson(benchmark::State &state)
{
    const auto columns = std::make_shared<const QStringList>(QStringList{u"id"_s,
                                                                         u"projectName"_s,
                                                                         u"isWishList"_s,
                                                                         u"bagsRequired"_s,
                                                                         u"progressImages"_s,
                                                                         u"notes"_s});
    std::vector<dazz::SqlRow> rows;
    for (int i = 0; i < state.range(0); ++i) {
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

BENCHMARK(BM_CollectionJson)
    ->ArgName("rows")
    ->Arg(2'000)
    ->Arg(5'000)
    ->Unit(benchmark::kMillisecond);

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "collection_export_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A real local database in `folder` holding `collection`, each kit's cover and two progress
// photos linked by `link` ("<i>/cover.jpg", "<i>/a.jpg", "<i>/b.jpg").
std::shared_ptr<dazz::SyncDatabase> databaseWith(const QTemporaryDir &folder,
                                                 const QList<dazz::Project> &collection,
                                                 const std::function<QString(QString)> &link)
{
    auto database = dazz::test::runTask(
        dazz::SyncDatabase::open(folder.filePath(u"user.db"_s), dazz::dazzSyncSchema(), {}));
    auto insert = [&collection, &link](dazz::SqlTransaction &tx) -> QCoro::Task<int> {
        for (int i = 0; i < collection.size(); ++i) {
            const dazz::Project kit = collection.at(i).copyWith(
                {.imageUrl = link(u"%1/cover.jpg"_s.arg(i)),
                 .progressImages = QList<dazz::ProgressImageRecord>{
                     dazz::ProgressImageRecord(link(u"%1/a.jpg"_s.arg(i)), u"1"_s),
                     dazz::ProgressImageRecord(link(u"%1/b.jpg"_s.arg(i)), u"2"_s)}});
            dazz::SqlParams params{*kit.documentID()};
            const dazz::SqlParams values = dazz::PowerSyncProjectsRepository::rowFromProject(kit);
            params.insert(params.end(), values.begin(), values.end());
            co_await tx.execute(dazz::project_rows::insertSql(), std::move(params));
        }
        co_return 0;
    };
    dazz::test::runTask(database->writeTransaction(insert));
    return database;
}

// The export without photos, from the local database to the finished archive; range(0) kits.
void BM_ExportData(benchmark::State &state)
{
    application();
    QTemporaryDir folder;
    const auto database = databaseWith(
        folder, kits(static_cast<int>(state.range(0))), [](const QString &path) -> QString {
            return u"https://photos.test/"_s + path;
        });
    const auto l10n = dazz::lookupAppLocalizations(u"en"_s);
    dazz::ColorCodesService colors;
    dazz::CollectionExportOptions options;
    options.workDirectory = folder.filePath(u"work"_s);
    options.accountDefault = [] { return dazz::Currency::fromCode(u"USD"_s); };
    dazz::CollectionExportService service(u"user1"_s, database, colors, options);
    // the colour catalogues load once, outside the timed runs
    service.discard(dazz::test::runTask(service.exportData(*l10n)));
    for (auto _ : state) {
        const auto result = dazz::test::runTask(service.exportData(*l10n));
        state.PauseTiming();
        service.discard(result);
        state.ResumeTiming();
    }
    dazz::test::runTask(database->close());
}

BENCHMARK(BM_ExportData)
    ->ArgName("kits")
    ->Arg(2'000)
    ->Arg(5'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A small photo as a phone's thumbnail-sized upload would be, about 10 kB.
std::string smallJpeg()
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

// The stand-in backend with a route serving the same JPEG under every /p/<name>; it answers
// from threads of its own, so the UI thread does only the client's share of the work.
class PhotoServer
{
public:
    PhotoServer()
        : m_photo(smallJpeg())
        , m_backend([this](dazz::backend::BackendContext &context) {
            // as a photo host would: without it every small answer waits for a delayed
            // acknowledgement (40 ms on Linux) and the figure measures that
            context.server().set_tcp_nodelay(true);
            context.server().Get(R"(/p/.+)",
                                 [this](const httplib::Request &, httplib::Response &response) {
                                     ++m_served;
                                     response.set_content(m_photo, "image/jpeg");
                                 });
        })
    {}

    QString link(const QString &path) const { return m_backend.baseUrl() + u"/p/"_s + path; }

    int served() const { return m_served; }

private:
    std::string m_photo;
    std::atomic<int> m_served{0};
    dazz::test::BackendFixture m_backend;
};

// The UI thread's own processor time so far; zero where the system cannot tell.
qint64 uiThreadCpuNs()
{
#ifdef Q_OS_UNIX
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#else
    return 0;
#endif
}

// The longest time the UI thread went without running a 1-ms timer, and the longest time it
// spent working between two runs: on a loaded machine a gap is often the system giving the
// processor to others. With DAZZ_BENCH_GAPS=<ms> set, every longer gap or stretch of work is
// printed with its CLOCK_MONOTONIC bounds, to be matched against `perf record -k CLOCK_MONOTONIC`.
class GapMeter
{
public:
    GapMeter()
        : m_traceNs(qEnvironmentVariableIntValue("DAZZ_BENCH_GAPS") * 1'000'000LL)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_since.nsecsElapsed();
            const qint64 cpu = uiThreadCpuNs();
            const qint64 working = cpu - m_cpuAtTick;
            m_cpuAtTick = cpu;
            m_longestNs = std::max(m_longestNs, gap);
            m_busiestNs = std::max(m_busiestNs, working);
            if (m_traceNs > 0 && (gap > m_traceNs || working > m_traceNs)) {
                // steady_clock reads CLOCK_MONOTONIC on Linux
                const double end = std::chrono::duration<double>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
                std::fprintf(stderr,
                             "ui gap %.1f ms (%.1f ms working): %.6f .. %.6f\n",
                             static_cast<double>(gap) / 1e6,
                             static_cast<double>(working) / 1e6,
                             end - static_cast<double>(gap) / 1e9,
                             end);
            }
            m_since.restart();
        });
        m_since.start();
        m_cpuAtTick = uiThreadCpuNs();
        m_timer.start();
    }

    double longestMs() const
    {
        return static_cast<double>(std::max(m_longestNs, m_since.nsecsElapsed())) / 1e6;
    }

    double busiestMs() const
    {
        return static_cast<double>(std::max(m_busiestNs, uiThreadCpuNs() - m_cpuAtTick)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longestNs = 0;
    qint64 m_cpuAtTick = 0;
    qint64 m_busiestNs = 0;
    qint64 m_traceNs;
};

// 5,000 kits in a real database, each with its own cover and two progress photos: 15,000
// photos downloaded from the loopback server, then the archive with all of them.
void BM_ExportWith15000Photos(benchmark::State &state)
{
    application();
    PhotoServer server;
    QTemporaryDir folder;
    const auto database =
        databaseWith(folder, kits(), [&server](const QString &path) { return server.link(path); });

    const auto l10n = dazz::lookupAppLocalizations(u"en"_s);
    dazz::ColorCodesService colors;
    dazz::CollectionExportOptions options;
    options.workDirectory = folder.filePath(u"work"_s);
    options.photoDirectory = folder.filePath(u"photos"_s);
    options.accountDefault = [] { return dazz::Currency::fromCode(u"USD"_s); };
    dazz::CollectionExportService service(u"user1"_s, database, colors, options);
    // the colour catalogues load once, outside the timed runs
    dazz::test::runTask(service.exportData(*l10n));

    double longestGap = 0;
    double busiest = 0;
    std::int64_t photos = 0;
    std::int64_t missing = 0;
    for (auto _ : state) {
        const int servedBefore = server.served();
        GapMeter gaps;
        const auto result = dazz::test::runTask(service.exportWithPhotos(
            *l10n, std::make_shared<dazz::ExportControl>(), [](const dazz::ExportProgress &) {}));
        longestGap = std::max(longestGap, gaps.longestMs());
        busiest = std::max(busiest, gaps.busiestMs());
        photos += server.served() - servedBefore;
        missing += result.photosMissing;
        state.PauseTiming();
        service.discard(result);
        state.ResumeTiming();
    }
    state.counters["photos_per_s"] =
        benchmark::Counter(static_cast<double>(photos), benchmark::Counter::kIsRate);
    state.counters["ui_gap_ms"] = longestGap;
    state.counters["ui_busy_ms"] = busiest;
    state.counters["missing"] = static_cast<double>(missing);
    dazz::test::runTask(database->close());
}

BENCHMARK(BM_ExportWith15000Photos)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
