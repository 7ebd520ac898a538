// One signed-in start for cold_start_bench, as a process linked as the module is: the module's
// entry point in a fresh QApplication, until the collection page has drawn its list of all kits.
// Says "drawn" on stdout and ends at once, as a closed window does.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "desktop/projects/kit_sections_view.h"
#include "engine/message_bridge.h"
#include "engine/module.h"
#include "engine/plugin_registry.h"
#include "utils/logger.h"

extern "C" void dazzModuleMain(dazz::engine::ModuleContext &context);

namespace dazz {
namespace {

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
        drawn = kits == expectedKits;
        return false;
    }

    // With DAZZ_BENCH_STAGES set, when the start passed each stage (on stderr).
    void stage(const char *what) const
    {
        if (stages)
            std::fprintf(stderr, "%6lld ms  %s\n", static_cast<long long>(clock.elapsed()), what);
    }

    bool drawn = false;
    int expectedKits = qEnvironmentVariableIntValue("DAZZ_BENCH_KITS");
    bool stages = qEnvironmentVariableIsSet("DAZZ_BENCH_STAGES");
    bool firstPaint = false;
    bool pageMade = false;
    QElapsedTimer clock;
};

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
    const int limitMs = qEnvironmentVariableIntValue("DAZZ_BENCH_START_LIMIT_MS");
    QTimer::singleShot(limitMs, [&catcher, limitMs] {
        qFatal("cold_start_child: no collection of %d kits after %d ms",
               catcher.expectedKits,
               limitMs);
    });
    // as the host's event loop does: sleeps until the next event
    while (!catcher.drawn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    catcher.stage("collection drawn");
    std::fputs("drawn\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace
} // namespace dazz

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    dazz::runStart(argc, argv);
}
