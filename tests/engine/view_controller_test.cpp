/*
 * Runs a real test module inside a view controller and checks loading, paths, method calls,
 * next-frame callbacks and teardown. The fixture's start() creates the controller, lets events run
 * until the module's label appears and then counts the paints of that label. A test that must act
 * before the module runs creates the controller itself. Tests use waitUntil for what has to
 * happen, and processQueuedEvents before asserting that something did not.
 */
#include "engine/view_controller.h"

#include <optional>

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QOperatingSystemVersion>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "dazz_build_paths.h"
#include "engine/engine_project.h"
#include "engine/method_channel.h"
#include "engine/module.h"
#include "engine/plugin_registry.h"
#include "engine_test_helpers.h"
#include "greeter_api.h"

using namespace dazz::engine;
using namespace Qt::StringLiterals;
using dazz::test::processQueuedEvents;
using dazz::test::waitUntil;
using testing::HasSubstr;

namespace {

// Counts the paint events of one widget.
class PaintCounter final : public QObject
{
public:
    // Qt drops an event filter when the filter object or the watched widget is destroyed, so the
    // counter and the widget may go in either order.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is counted before the widget handles it and is then passed on, so the widget
        // still paints.
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Both paths are set explicitly, so neither comes from the root folder given to the constructor.
// Tests of broken modules pass another module path and keep the same assets.
EngineProject testProject(std::string modulePath = DAZZ_TEST_MODULE)
{
    EngineProject project("/nowhere");
    project.setModulePath(std::move(modulePath));
    project.setAssetsPath(DAZZ_ASSETS_DIR);
    return project;
}

// The test module's label; it appears once the module's entry point has run.
QLabel *moduleLabel(ViewController &controller)
{
    // Needs a controller whose view is alive, because view() is dereferenced before anything is
    // checked.
    QWidget *view = viewWidget(*controller.view());
    return view ? view->findChild<QLabel *>(u"moduleLabel"_s) : nullptr;
}

class ViewControllerTest : public testing::Test
{
protected:
    // Starts the test module and waits until it has filled the view.
    void start(const EngineProject &project = testProject())
    {
        m_controller = std::make_unique<ViewController>(640, 480, project);
        ASSERT_NE(m_controller->engine(), nullptr) << m_controller->errorMessage();
        // The constructor returns before the module's entry point has run, so the label can be
        // found only after events have been processed.
        ASSERT_TRUE(waitUntil([this] { return moduleLabel(*m_controller) != nullptr; }));
        // Attached last because the label does not exist earlier; the count therefore starts at 0
        // once the module has filled the view.
        m_paints = std::make_unique<PaintCounter>(moduleLabel(*m_controller));
    }

    // Turns an asynchronous call into a blocking one: it sends the request on the module's own
    // channel and processes events until the reply callback has filled the local optional.
    MethodReply callModule(const std::string &method, const Value &arguments)
    {
        MethodChannel channel(m_controller->engine()->messenger(), "test/module");
        std::optional<MethodReply> reply;
        channel.invokeMethod(method, arguments, [&reply](MethodReply r) { reply = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return reply.has_value(); }));
        // Without a reply the expectation above has already failed; the substitute error gives the
        // caller a value to compare, where reading an empty optional would throw or be undefined.
        return reply.value_or(MethodError{"no reply", ""});
    }

    std::unique_ptr<ViewController> m_controller;
    std::unique_ptr<PaintCounter> m_paints;
};

class FixedGreeter final : public dazz::test::GreeterApi
{
public:
    std::string greet(const std::string &name) override { return "hello " + name; }
};

} // namespace

TEST_F(ViewControllerTest, ModuleFillsTheViewOfTheGivenSize)
{
    start();
    QWidget *view = viewWidget(*m_controller->view());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSize(640, 480));
    // the host places the view as Linux's widget or as Windows' child window
    void *const expected =
        QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows
            ? reinterpret_cast<void *>(view->winId())
            : static_cast<void *>(view);
    EXPECT_EQ(m_controller->view()->nativeWindow(), expected);
    EXPECT_EQ(moduleLabel(*m_controller)->parentWidget(), view);
    EXPECT_TRUE(m_controller->errorMessage().empty());
}

TEST(ViewControllerLoadTest, MissingOrBrokenModuleGivesNoEngineAndSaysWhy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString notALibrary = folder.filePath(u"app.so"_s);
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists but holds plain text, so it gets past the missing-module case and fails at
    // loading.
    file.write("not a library");
    file.close();
    const std::string missing = folder.filePath(u"missing/app.so"_s).toStdString();

    // the messages show paths as the system writes them
    const auto shown = [](const std::string &path) {
        return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
    };

    const struct
    {
        const char *name = nullptr;
        std::string modulePath;
        std::string expected;
    } cases[] = {
        {"missing module", missing, "the application module is missing: " + shown(missing)},
        {"not a library", notALibrary.toStdString(), "the application module cannot be loaded"},
        {"no entry point",
         DAZZ_TEST_MODULE_WITHOUT_ENTRY,
         "the application module has no entry point dazzModuleMain: "
             + shown(DAZZ_TEST_MODULE_WITHOUT_ENTRY)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the controller, because the failure is logged during construction. Each
        // reason has to show up both in errorMessage() and in the log.
        dazz::test::QtLogCapture log;
        // A failed load does not throw: the controller exists, but its engine and view are null.
        ViewController controller(100, 100, testProject(c.modulePath));
        EXPECT_EQ(controller.engine(), nullptr);
        EXPECT_EQ(controller.view(), nullptr);
        EXPECT_THAT(controller.errorMessage(), HasSubstr(c.expected));
        EXPECT_THAT(log.joined().toStdString(), HasSubstr(c.expected));
    }
}

TEST_F(ViewControllerTest, RelativePathsStartAtTheProgramFolder)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    EngineProject project("data");
    // The project keeps a relative root as it was given: "data" yields "data/kestrel_assets". The
    // absolute form is expected only in what the module receives, checked at the end of this test.
    EXPECT_EQ(project.modulePath(), std::string("data/") + EngineProject::kModuleFileName);
    EXPECT_EQ(project.assetsPath(), "data/kestrel_assets");
    // Rewrites the module path relative to the program folder, so loading depends on the
    // controller resolving it from there.
    project.setModulePath(
        programFolder.relativeFilePath(QString::fromUtf8(DAZZ_TEST_MODULE)).toStdString());
    // The non-ASCII argument shows that UTF-8 survives the whole way: into the project, through
    // the "started" message and onto the label, where the module joins the arguments with a blank.
    project.setEntryArguments({"--flag", "Größe"});

    std::optional<Value> started;
    // start() is not used here, because it would let the module run and send "started" before the
    // handler below is registered.
    m_controller = std::make_unique<ViewController>(320, 200, project);
    ASSERT_NE(m_controller->engine(), nullptr) << m_controller->errorMessage();
    // registered after the controller exists, as the host does: the module has not run yet
    MethodChannel host(m_controller->engine()->messenger(), "test/host");
    host.setMethodCallHandler([&](const MethodCall &call, std::unique_ptr<MethodResult> result) {
        if (call.method == "started")
            started = call.arguments;
        result->success();
    });
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));

    const QString assets = QDir::cleanPath(programFolder.filePath(u"data/kestrel_assets"_s));
    EXPECT_EQ(*started,
              Value(ValueMap{{"assets", assets.toStdString()},
                             {"arguments", ValueList{"--flag", "Größe"}}}));
    EXPECT_EQ(moduleLabel(*m_controller)->text(), u"--flag Größe"_s);
}

TEST_F(ViewControllerTest, HostCallsTheModuleAndTheModuleReachesAPlugin)
{
    start();
    EXPECT_EQ(callModule("echo", ValueList{1, "x"}), MethodReply(MethodSuccess{ValueList{1, "x"}}));
    // The module looks the plugin up on each call. It finds none now and answers with an error,
    // and the same call succeeds once the interface is published below, without restarting the
    // module.
    EXPECT_EQ(callModule("greet", "Ana"),
              MethodReply(MethodError{"no_greeter", "the greeter plugin is not there"}));

    m_controller->engine()
        ->pluginRegistry()
        .registrarForPlugin("greeter")
        .publishApi<dazz::test::GreeterApi>(std::make_shared<FixedGreeter>());
    EXPECT_EQ(callModule("greet", "Ana"), MethodReply(MethodSuccess{"hello Ana"}));
    EXPECT_EQ(callModule("unknown", {}), MethodReply(MethodNotImplemented{}));
}

TEST_F(ViewControllerTest, HiddenViewFiresNextFrameOnlyAfterAForcedFrameIsDrawn)
{
    start();
    int fired = 0;
    // Starts at -1, so that a callback that never ran differs from one that ran before any paint,
    // which would store 0.
    int paintsWhenFired = -1;
    m_controller->engine()->setNextFrameCallback([&] {
        ++fired;
        paintsWhenFired = m_paints->count;
    });
    processQueuedEvents();
    EXPECT_EQ(fired, 0) << "a hidden view draws nothing by itself";

    m_controller->engine()->forceRedraw();
    EXPECT_EQ(fired, 0) << "called inside forceRedraw";
    ASSERT_TRUE(waitUntil([&] { return fired > 0; }));
    EXPECT_GT(paintsWhenFired, 0) << "fired before the module's widgets were drawn";

    // The first frame used up the callback, so another forced frame has nothing left to call.
    m_controller->engine()->forceRedraw();
    processQueuedEvents();
    EXPECT_EQ(fired, 1) << "a next-frame callback fires once";
}

TEST_F(ViewControllerTest, ShownViewFiresNextFrameAfterItsFirstPaint)
{
    start();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The layout makes the window the parent of the view. The window is a local and goes before
    // the fixture's controller, so the view is deleted while the controller still exists.
    layout->addWidget(viewWidget(*m_controller->view()));
    int fired = 0;
    int paintsWhenFired = -1;
    m_controller->engine()->setNextFrameCallback([&] {
        ++fired;
        paintsWhenFired = m_paints->count;
    });
    // Setting a callback and placing the view in a hidden window paint nothing; the first paint
    // has to come from show().
    EXPECT_EQ(m_paints->count, 0);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return fired > 0; }));
    EXPECT_GT(paintsWhenFired, 0) << "fired before the first paint";

    // a later callback waits for a later frame
    const int paintsBefore = m_paints->count;
    m_controller->engine()->setNextFrameCallback([&] {
        ++fired;
        paintsWhenFired = m_paints->count;
    });
    m_controller->engine()->forceRedraw();
    ASSERT_TRUE(waitUntil([&] { return fired > 1; }));
    // Compared with the earlier count and not with 0, which the paints of the first frame would
    // already satisfy.
    EXPECT_GT(paintsWhenFired, paintsBefore);
}

TEST_F(ViewControllerTest, ReplacedCallbackDoesNotFire)
{
    start();
    bool first = false;
    bool second = false;
    m_controller->engine()->setNextFrameCallback([&] { first = true; });
    // The frame is requested while the first callback is set and no events run before the
    // replacement. The pending frame must therefore serve the second callback, without another
    // request.
    m_controller->engine()->forceRedraw();
    m_controller->engine()->setNextFrameCallback([&] { second = true; });
    ASSERT_TRUE(waitUntil([&] { return second; }));
    EXPECT_FALSE(first);
}

TEST_F(ViewControllerTest, ViewTakenByTheWindowMayGoFirst)
{
    start();
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(viewWidget(*m_controller->view()));
    } // deletes the view with the window
    // The controller has to notice that its view was deleted from outside and report null, while
    // the engine stays usable.
    EXPECT_EQ(m_controller->view(), nullptr);
    ASSERT_NE(m_controller->engine(), nullptr);
    // With no view left, these calls only have to return and leave nothing harmful in the queue.
    m_controller->engine()->forceRedraw();
    m_controller->engine()->reloadSystemFonts();
    processQueuedEvents();
    // Destroyed here and not in the fixture, so that the teardown without a view is part of the
    // test; the view must not be deleted a second time.
    m_controller.reset();
}

TEST_F(ViewControllerTest, ReleasingTheEngineDropsWhatIsStillOnItsWay)
{
    start();
    bool replied = false;
    MethodChannel channel(m_controller->engine()->messenger(), "test/module");
    // The request, the callback and the redraw are all left pending: no events are processed
    // before the controller is reset.
    channel.invokeMethod("echo", 1, [&](const MethodReply &) { replied = true; });
    m_controller->engine()->setNextFrameCallback([] { FAIL() << "fired after release"; });
    m_controller->engine()->forceRedraw();
    m_controller.reset();
    // Anything that outlived the engine in the queue would be delivered here, and would set
    // replied or fail in the callback.
    processQueuedEvents();
    EXPECT_FALSE(replied);
}
