// A signed-in start with 5,000 kits through the module's real entry point, against the stand-in
// backend on a free loopback port: from the entry point to the collection page's first drawn
// list of all kits (tiles and sidebar counts, drawn in the same frame). The
// account, its kits and its stored session are made once; a first start syncs the kits into
// the local database, so each measured start reads them from there as a later start does.
// Each start is a process of its own (cold_start_child, linked as the module is), timed from its
// launch: the figure includes loading the program and Qt, but not the host's own window and
// plugins.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "auth/auth_session_store.h"
#include "backend_context.h"
#include "backend_fixture.h"
#include "seed_kits.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr int kKits = 5000;

// The user's folders, the stand-in with one admitted account of 5,000 kits, and its session.
class ColdStart
{
public:
    ColdStart()
    {
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, m_home.path().toUtf8());
        qputenv("DAZZ_BACKEND_URL", m_backend.baseUrl().toUtf8());
        auto options = m_backend.context().accountOptions();
        options.allowAllDesktop = true;
        options.passwordIterations = 1000;
        m_backend.context().setAccountOptions(options);

        const std::string email = "cold.start@example.com";
        httplib::Client client("127.0.0.1", m_backend.port());
        const nlohmann::json body = {{"email", email}, {"password", "Secret-12345"}};
        const auto answer = client.Post(
            "/identitytoolkit/v1/accounts:signUp?key=bench", body.dump(), "application/json");
        if (!answer || answer->status != 200)
            qFatal("cold_start_bench: the stand-in refused the sign-up");
        const auto account = nlohmann::json::parse(answer->body);
        backend::seedKits(m_backend.context().storage(), email, kKits);
        AuthUser user{QString::fromStdString(account.value("localId", "")),
                      QString::fromStdString(email),
                      false,
                      {u"password"_s}};
        AuthSessionStore(AuthSessionStore::defaultFilePath())
            .save({user, QString::fromStdString(account.value("refreshToken", ""))});
        // the first start downloads the kits into the local database
        start(120000, false);
    }

    // A new process that starts the module; returns once it has drawn the collection.
    void start(int limitMs = 30000, bool wrapped = true)
    {
        if (const int longer = qEnvironmentVariableIntValue("DAZZ_BENCH_LIMIT_MS"))
            limitMs = longer;
        QProcess child;
        // DAZZ_BENCH_WRAP runs each measured start under a tool, e.g. "valgrind --tool=callgrind"
        QStringList command;
        if (wrapped)
            command = qEnvironmentVariable("DAZZ_BENCH_WRAP").split(u' ', Qt::SkipEmptyParts);
        command << QStringLiteral(DAZZ_COLD_START_CHILD);
        child.setProgram(command.takeFirst());
        child.setArguments(command);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DAZZ_BENCH_START_LIMIT_MS"_s, QString::number(limitMs));
        environment.insert(u"DAZZ_BENCH_KITS"_s, QString::number(kKits));
        child.setProcessEnvironment(environment);
        child.start();
        QByteArray said;
        while (!said.contains("drawn\n")) {
            // the stand-in answers from its own threads; this loop only reads the child
            if (!child.waitForReadyRead(limitMs + 5000))
                qFatal("cold_start_bench: the start ended without drawing the collection");
            said += child.readAllStandardOutput();
        }
        child.waitForFinished();
    }

private:
    QTemporaryDir m_home;
    // as a real server would: without it each small answer waits for a delayed acknowledgement
    // (40 ms on Linux), and the start waits on two of them in turn
    test::BackendFixture m_backend{
        [](backend::BackendContext &context) { context.server().set_tcp_nodelay(true); }};
};

void BM_SignedInColdStart(benchmark::State &state)
{
    static ColdStart coldStart;
    for (auto _ : state)
        coldStart.start();
}

// One start per repetition, so the figures are the starts' min and median; DAZZ_BENCH_STARTS=<n>
// measures n starts instead of 10.
BENCHMARK(BM_SignedInColdStart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(qEnvironmentVariableIsSet("DAZZ_BENCH_STARTS")
                      ? qEnvironmentVariableIntValue("DAZZ_BENCH_STARTS")
                      : 10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double> &times) {
        return *std::min_element(times.begin(), times.end());
    });

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
