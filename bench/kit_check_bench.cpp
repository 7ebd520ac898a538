// The kit check in the stand-in against 5,000 kits with covers: every cover compared, the
// kit in the picture found. The covers, the account and their prepared features stay in a
// data folder between runs (DAZZ_KIT_CHECK_BENCH_DATA, else one in the build tree), as a
// stand-in's data does between restarts; the first run makes them, which takes minutes.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QDir>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentMap>

#include "account_api.h"
#include "backend_context.h"
#include "backend_fixture.h"
#include "kit_check_routes.h"
#include "kit_pictures.h"
#include "sync_routes.h"

namespace {

namespace fs = std::filesystem;
using dazz::backend::Json;

constexpr int kKits = 5'000;
const QSize kCoverSize(600, 800);

unsigned seedOf(int kit)
{
    return static_cast<unsigned>(1000 + kit);
}

QString dataFolder()
{
    const QString set = qEnvironmentVariable("DAZZ_KIT_CHECK_BENCH_DATA");
    return set.isEmpty() ? QStringLiteral(DAZZ_BENCH_DATA "/kit_check_bench_data") : set;
}

// The stand-in on the kept folder with alice's 5,000 kits, each with a cover of its own.
class Collection
{
public:
    Collection()
        : m_backend({}, (QDir().mkpath(dataFolder()), dataFolder()))
        , m_api(m_backend)
    {
        dazz::test::useFastPasswordHashing(m_backend);
        const fs::path marker = fs::path(dataFolder().toStdString()) / "alice";
        m_alice = fs::exists(marker) ? m_api.signIn("alice@example.com")
                                     : m_api.signUp("alice@example.com");
        std::ofstream(marker).put('1');
        const fs::path folder =
            fs::path(m_backend.dataDir().toStdString()) / "photo-store" / "objects" / m_alice.uid;
        fs::create_directories(folder);
        QList<int> missing;
        for (int kit = 0; kit < kKits; ++kit) {
            if (!fs::exists(folder / fileOf(kit)))
                missing.append(kit);
        }
        // drawn on every core: 5,000 covers take a while
        QtConcurrent::blockingMap(missing, [&folder](int kit) {
            const QByteArray jpeg =
                dazz::test::jpegOf(dazz::test::renderKitCover(seedOf(kit), kCoverSize), 85);
            std::ofstream out(folder / fileOf(kit), std::ios::binary);
            out.write(jpeg.constData(), jpeg.size());
        });
        // the links name this run's port
        for (int kit = 0; kit < kKits; ++kit) {
            dazz::backend::putSyncRow(m_backend.context().storage(),
                                      m_alice.uid,
                                      "projects",
                                      "kit" + std::to_string(kit),
                                      {{"projectName", "Kit " + std::to_string(kit)},
                                       {"isWishList", 0},
                                       {"imageUrl",
                                        m_backend.baseUrl().toStdString() + "/photos/" + m_alice.uid
                                            + "/" + fileOf(kit)}});
        }
    }

    Json check(const QImage &picture)
    {
        httplib::Client http("127.0.0.1", m_backend.port());
        http.set_read_timeout(600);
        const auto result = http.Post("/api/kit-check?source=paste&platform=windows&version=1",
                                      {{"Authorization", "Bearer " + m_alice.idToken}},
                                      dazz::test::jpegOf(picture, 75).toStdString(),
                                      "image/jpeg");
        return result && result->status == 200 ? Json::parse(result->body) : Json();
    }

    // Every cover prepared, as on a stand-in that has run for a while.
    void prepare()
    {
        check(dazz::test::renderKitCover(1, QSize(300, 400)));
        dazz::backend::waitForKitCheckWorker(m_backend.context());
    }

    void restart() { m_backend.restart(); }

private:
    static std::string fileOf(int kit) { return "kit" + std::to_string(kit) + ".jpg"; }

    dazz::test::BackendFixture m_backend;
    dazz::test::AccountApi m_api;
    dazz::test::AccountApi::Account m_alice;
};

Collection &collection()
{
    static Collection kept;
    return kept;
}

// A check of a kit's cover photographed at an angle inside a shop's screenshot; range(0) 1
// restarts the stand-in first, so that the covers come from disk. Counts how many covers
// were compared and whether the kit came first and strong.
void BM_KitCheckOf5000Covers(benchmark::State &state)
{
    Collection &kits = collection();
    kits.prepare();
    int kit = 17;
    double compared = 0;
    double found = 0;
    double checks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) == 1)
            kits.restart();
        kit = (kit * 7919 + 13) % kKits;
        const QImage picture =
            dazz::test::photographAtAngle(dazz::test::renderKitCover(seedOf(kit), kCoverSize));
        state.ResumeTiming();
        const Json answer = kits.check(picture);
        if (!answer.is_object()) {
            state.SkipWithError("the check failed");
            break;
        }
        compared += answer["checked"].get<double>();
        const Json &matches = answer["matches"];
        found += !matches.empty() && matches[0]["projectId"] == "kit" + std::to_string(kit)
                         && matches[0]["level"] == "strong"
                     ? 1
                     : 0;
        checks += 1;
    }
    state.counters["compared"] = compared / std::max(1.0, checks);
    state.counters["found_strong"] = found / std::max(1.0, checks);
}

BENCHMARK(BM_KitCheckOf5000Covers)
    ->ArgName("restarted")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
