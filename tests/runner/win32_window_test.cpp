/*
 * Exercises the runner's window, start-up and text helpers on a win32 layer whose registry,
 * command line, console and debugger a test sets first and whose call counts, window attributes
 * and live windows it reads afterwards. Some tests run the whole program through RunnerMain and
 * judge its exit code; others create an EngineWindow themselves and send it messages. Inputs have
 * to be in place before the window or program starts, since both read them on the way up.
 */
#include "win32_window.h"

#include <string>

#include <gmock/gmock.h>

#include <QCoreApplication>

#include "dazz_build_paths.h"
#include "engine/method_channel.h"
#include "engine/view_controller.h"
#include "engine_window.h"
#include "runner_main.h"
#include "runner_test_support.h"
#include "utils.h"

using namespace dazz::runner;
using dazz::engine::Value;
using dazz::engine::ValueList;
using dazz::test::hostTestProject;
using dazz::test::pumpUntil;
using testing::ElementsAre;

namespace {

class HostWindowTest : public testing::Test
{
protected:
    // Runs the program against the test module; `created` sees the window before the loop.
    int runProgram(std::function<void(EngineWindow &)> created = {})
    {
        RunnerOptions options = ownInstance();
        options.adjustProject = [](dazz::engine::EngineProject &project) {
            project.setModulePath(DAZZ_HOST_TEST_MODULE);
            project.setAssetsPath(DAZZ_ASSETS_DIR);
        };
        options.windowCreated = [created](EngineWindow &window) {
            // The default argument is an empty std::function, and calling that would throw.
            if (created)
                created(window);
            // closes the window once it is shown, as a user would
            const HWND handle = window.GetHandle();
            // Only the handle is captured, so the callback holds no reference to the window.
            // Posting leaves the close to the message loop, which then ends and lets RunnerMain
            // return.
            window.viewController()->engine()->setNextFrameCallback(
                [handle] { PostMessageW(handle, WM_CLOSE, 0, 0); });
        };
        return RunnerMain(options);
    }

    // Test processes run side by side: a shared instance name would make one of them forward
    // its start to another and end with 0 before creating anything.
    static RunnerOptions ownInstance()
    {
        RunnerOptions options;
        // The process id keeps processes apart but is the same for each run within one, so runs in
        // a test must follow one another.
        options.instanceName =
            "dazz-host-test-" + std::to_string(QCoreApplication::applicationPid());
        return options;
    }

    std::optional<std::vector<std::uint8_t>> darkMode(HWND window)
    {
        return win32::dwmAttribute(window, kDwmUseImmersiveDarkMode);
    }

    dazz::test::Win32LayerTest m_layer;
};

// The attribute is compared as raw bytes, so its size counts too: TRUE is a four-byte BOOL, 01 00
// 00 00 in little-endian order. The bytes are copied out because `value` ends with the call.
std::vector<std::uint8_t> boolBytes(BOOL value)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&value);
    return {bytes, bytes + sizeof value};
}

} // namespace

TEST_F(HostWindowTest, AttachesToTheParentConsoleAndCreatesOneOnlyForADebugger)
{
    struct Case
    {
        bool parentConsole;
        bool debugger;
        int allocated;
    };

    for (const Case c :
         {Case{true, false, 0}, Case{true, true, 0}, Case{false, false, 0}, Case{false, true, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "console=" << c.parentConsole << " debugger=" << c.debugger);
        // The counts must start from zero in each case; otherwise the second run would see two
        // attachConsole calls. The reset comes before the setters so that it can't undo them.
        win32::resetForTest();
        win32::setParentConsole(c.parentConsole);
        win32::setDebuggerPresent(c.debugger);
        EXPECT_EQ(runProgram(), 0);
        EXPECT_EQ(win32::callCounts().attachConsole, 1);
        EXPECT_EQ(win32::callCounts().allocConsole, c.allocated);
    }
}

TEST_F(HostWindowTest, TitleBarFollowsTheAppsTheme)
{
    struct Case
    {
        std::optional<DWORD> appsUseLightTheme;
        // No value means the attribute was never set, which differs from being set to FALSE.
        std::optional<std::vector<std::uint8_t>> attribute;
    };

    // The registry value and the attribute are opposites: 0 for light apps gives a dark title bar,
    // 1 gives a light one, and a missing value leaves the bar alone.
    for (const Case &c : {Case{0u, boolBytes(TRUE)},
                          Case{1u, boolBytes(FALSE)},
                          Case{std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.appsUseLightTheme ? std::to_string(*c.appsUseLightTheme) : "missing");
        win32::setRegistryDword(
            dazz::test::kPersonalizeKey, u"AppsUseLightTheme", c.appsUseLightTheme);
        EngineWindow window(hostTestProject());
        ASSERT_TRUE(window.Create(TEXT("DazzLoom"), {10, 10}, {1280, 720}));
        EXPECT_EQ(darkMode(window.GetHandle()), c.attribute);
    }
}

TEST_F(HostWindowTest, ColourChangeReadsTheThemeAgain)
{
    win32::setRegistryDword(dazz::test::kPersonalizeKey, u"AppsUseLightTheme", 1u);
    EngineWindow window(hostTestProject());
    ASSERT_TRUE(window.Create(TEXT("DazzLoom"), {10, 10}, {1280, 720}));
    EXPECT_EQ(darkMode(window.GetHandle()), boolBytes(FALSE));

    win32::setRegistryDword(dazz::test::kPersonalizeKey, u"AppsUseLightTheme", 0u);
    // SendMessageW returns only after the handler has run, so the attribute can be checked at once
    // without pumping events.
    SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    EXPECT_EQ(darkMode(window.GetHandle()), boolBytes(TRUE));
}

TEST_F(HostWindowTest, StaysHiddenUntilTheEnginesFirstFrame)
{
    EngineWindow window(hostTestProject());
    ASSERT_TRUE(window.Create(TEXT("DazzLoom"), {10, 10}, {1280, 720}));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(window.GetHandle()) != FALSE; }));
}

TEST_F(HostWindowTest, DpiChangeMovesTheWindowToTheSuggestedRectangle)
{
    EngineWindow window(hostTestProject());
    ASSERT_TRUE(window.Create(TEXT("DazzLoom"), {10, 10}, {1280, 720}));
    // A RECT holds edges, not sizes: 20 + 1600 puts the right edge at 1620, and 30 + 900 the
    // bottom at 930.
    RECT suggested{20, 30, 20 + 1600, 30 + 900};
    // The low word of wparam carries the horizontal DPI and the high word the vertical, here 120
    // for both, or 125% of 96. The pointer to the local rectangle stays valid because the send is
    // synchronous.
    SendMessageW(
        window.GetHandle(), WM_DPICHANGED, 120 | (120 << 16), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    ASSERT_TRUE(GetWindowRect(window.GetHandle(), &now));
    EXPECT_EQ(now.left, 20);
    EXPECT_EQ(now.top, 30);
    EXPECT_EQ(now.right - now.left, 1600);
    EXPECT_EQ(now.bottom - now.top, 900);
    RECT client = window.GetClientArea();
    EXPECT_EQ(client.right, 1600);
}

// Exposes the message handler of a window that was never created, so it has no channels.
class UncreatedEngineWindow : public EngineWindow
{
public:
    using EngineWindow::EngineWindow;
    using EngineWindow::MessageHandler;
};

TEST_F(HostWindowTest, RunTasksMessageWithoutUpdaterChannelIsConsumed)
{
    UncreatedEngineWindow window(hostTestProject());
    EXPECT_EQ(window.MessageHandler(nullptr, kRunUiTasksMessage, 0, 0), 0);

    EngineWindow created(hostTestProject());
    ASSERT_TRUE(created.Create(TEXT("DazzLoom"), {10, 10}, {1280, 720}));
    EXPECT_EQ(SendMessageW(created.GetHandle(), kRunUiTasksMessage, 0, 0), 0);
    EXPECT_TRUE(IsWindow(created.GetHandle()));
}

TEST_F(HostWindowTest, UnpairedSurrogateArgumentReachesTheModuleEmpty)
{
    std::u16string line = u"dazz_loom.exe first ";
    line += static_cast<char16_t>(0xD800);
    line += u" \"last one\"";
    win32::setCommandLine(line);
    std::optional<Value> started;
    const int code = runProgram([&started](EngineWindow &window) {
        // The channel object is a temporary that is gone after this statement; the handler has to
        // live on in the engine's messenger to hear the module's call.
        dazz::engine::MethodChannel(window.viewController()->engine()->messenger(), "test/host")
            .setMethodCallHandler([&started](const dazz::engine::MethodCall &call,
                                             std::unique_ptr<dazz::engine::MethodResult> result) {
                started = call.arguments;
                result->success();
            });
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(started.has_value());
    const Value *arguments = started->find("arguments");
    ASSERT_NE(arguments, nullptr);
    // The bad argument becomes an empty string and keeps its place, so "last one" is still third.
    EXPECT_EQ(*arguments, Value(ValueList{"first", "", "last one"}));
}

TEST_F(HostWindowTest, ExitCodes)
{
    EXPECT_EQ(runProgram(), 0);
    // A finished run must leave neither a window nor its class behind, or later runs in this
    // process would start from a different state.
    EXPECT_EQ(win32::liveWindowCount(), 0);
    EXPECT_FALSE(win32::isClassRegistered(u"KESTREL_RUNNER_WIN32_WINDOW"));

    win32::failNextCreateWindow();
    EXPECT_EQ(runProgram(), 1);

    // These options have no windowCreated hook, so nothing posts WM_CLOSE; the run has to end by
    // itself when the module can't be loaded.
    RunnerOptions noModule = ownInstance();
    noModule.adjustProject = [](dazz::engine::EngineProject &project) {
        project.setModulePath("/nowhere/app.so");
    };
    EXPECT_EQ(RunnerMain(noModule), 1);
}

TEST(RunnerUtilsTest, ConvertsUtf16ToUtf8)
{
    // A low surrogate with no high one before it. The valid letters around it are lost as well,
    // since the whole text converts to nothing.
    const char16_t unpaired[] = {u'a', 0xDC00, u'b', 0};

    struct Case
    {
        const WCHAR *text;
        std::string utf8;
    };

    // U+1F48E takes two UTF-16 units but must come out as one four-byte sequence. The expected
    // strings are split before the "e" because a hex escape would otherwise take it as another
    // digit.
    for (const Case &c : {Case{nullptr, ""},
                          Case{u"", ""},
                          Case{u"plain", "plain"},
                          Case{u"Stra\u00dfe \u0416 \U0001F48E",
                               "Stra\xc3\x9f"
                               "e \xd0\x96 \xf0\x9f\x92\x8e"},
                          Case{unpaired, ""}}) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8FromUtf16(c.text), c.utf8);
    }
}

TEST(RunnerUtilsTest, CommandLineArgumentsLeaveOutTheProgramPath)
{
    dazz::test::Win32LayerTest layer;
    // Without the C++ escaping the last argument reads a\\\"b: the first two backslashes make one,
    // and the third makes the quote literal, which gives a\"b.
    win32::setCommandLine(u"\"C:\\Program Files\\dazz_loom.exe\" --flag \"two words\" a\\\\\\\"b");
    EXPECT_THAT(GetCommandLineArguments(), ElementsAre("--flag", "two words", "a\\\"b"));
    win32::setCommandLine(u"dazz_loom.exe");
    EXPECT_TRUE(GetCommandLineArguments().empty());
}
