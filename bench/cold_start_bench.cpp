// A signed-in start with 5,000 kits through the module's real entry point, against the stand-in
// backend on a free loopback port: from the entry point to the collection page's first drawn
// list of all kits (tiles and sidebar counts, drawn in the same frame). The
// account, its kits and its stored session are made once; a first start syncs the kits into
// the local database, so each measured start reads them from there as a later start does.
// Each start is a process of its own, timed from its launch: the figure includes loading the
// program and Qt, but not the host's own window and plugins.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "auth/auth_session_store.h"
#include "backend_context.h"
#include "backend_fixture.h"
#include "desktop/projects/kit_sections_view.h"
#include "engine/message_bridge.h"
#include "engine/module.h"
#include "engine/plugin_registry.h"
#include "seed_kits.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

extern "C" void dazzModuleMain(dazz::engine::ModuleContext &context);

namespace dazz {
namespace {

constexpr int kKits = 5000;

// Sees the collection page's list painted with every kit: the paint event comes before the
// painting, so the list has been drawn once the event loop turn that delivered it is over.
class PaintCatcher final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (stages && event->type() == QEvent::Paint && !firstPaint) {
            firstPaint = true;
            stage("first paint");
        }
        if (stages && event->type() == QEvent::Polish && !pageMade
            && watched->inherits("dazz::DesktopProjectsPage")) {
            pageMade = true;
            stage("collection page shown");
        }
        if (event->type() != QEvent::Paint || drawn)
            return false;
        auto *sections = qobject_cast<KitSectionsView *>(watched->parent());
        if (!sections || sections->viewport() != watched || !sections->model())
            return false;
        const QAbstractItemModel &model = *sections->model();
        int kits = 0;
        for (int section = 0; section < model.rowCount(); ++section)
            kits += model.rowCount(model.index(section, 0));
        drawn = kits == kKits;
        return false;
    }

    // With DAZZ_BENCH_STAGES set, when the start passed each stage (on stderr).
    void stage(const char *what) const
    {
        if (stages)
            std::fprintf(stderr, "%6lld ms  %s\n", static_cast<long long>(clock.elapsed()), what);
    }

    bool drawn = false;
    bool stages = qEnvironmentVariableIsSet("DAZZ_BENCH_STAGES");
    bool firstPaint = false;
    bool pageMade = false;
    QElapsedTimer clock;
};

// One start in this process: the module's entry point in a fresh QApplication, until the
// collection is drawn. Says "drawn" on stdout and ends at once, as a closed window does.
[[noreturn]] void runStart(int argc, char **argv)
{
    PaintCatcher catcher;
    catcher.clock.start();
    QApplication app(argc, argv);
    catcher.stage("application made");
    if (catcher.stages) {
        logger().setSink([&catcher](LogLevel, const QString &line) {
            catcher.stage(line.left(100).toUtf8().constData());
        });
    }
    app.installEventFilter(&catcher);
    engine::MessageBridge bridge;
    engine::PluginRegistry plugins{bridge.hostSide(), nullptr};
    const std::vector<std::string> arguments;
    const std::string assetsPath = DAZZ_ASSETS_DIR;
    auto *view = new QWidget;
    view->resize(1280, 720);
    engine::ModuleContext context{*view, bridge.moduleSide(), plugins, arguments, assetsPath};
    dazzModuleMain(context);
    view->show();
    catcher.stage("entry point returned");
    QElapsedTimer waited;
    waited.start();
    const int limitMs = qEnvironmentVariableIntValue("DAZZ_BENCH_START_LIMIT_MS");
    while (!catcher.drawn) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (waited.elapsed() > limitMs)
            qFatal("cold_start_bench: no collection of %d kits after %d ms", kKits, limitMs);
    }
    catcher.stage("collection drawn");
    std::fputs("drawn\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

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
        start(120000);
    }

    // A new process that starts the module; returns once it has drawn the collection.
    void start(int limitMs = 30000)
    {
        if (const int longer = qEnvironmentVariableIntValue("DAZZ_BENCH_LIMIT_MS"))
            limitMs = longer;
        QProcess child;
        // DAZZ_BENCH_WRAP runs each start under a tool, e.g. "valgrind --tool=callgrind"
        QStringList command =
            qEnvironmentVariable("DAZZ_BENCH_WRAP").split(u' ', Qt::SkipEmptyParts);
        command << QCoreApplication::applicationFilePath() << u"--one-start"_s;
        child.setProgram(command.takeFirst());
        child.setArguments(command);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DAZZ_BENCH_START_LIMIT_MS"_s, QString::number(limitMs));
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

// DAZZ_BENCH_STARTS=<n> measures n starts instead of 10.
BENCHMARK(BM_SignedInColdStart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(qEnvironmentVariableIsSet("DAZZ_BENCH_STARTS")
                     ? qEnvironmentVariableIntValue("DAZZ_BENCH_STARTS")
                     : 10);

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    if (argc > 1 && std::string_view(argv[1]) == "--one-start")
        dazz::runStart(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
