/*
 * Drives the module's update cubit over the real updater channel and update framework, with a
 * local backend serving the manifest and package. A request goes from the cubit through
 * DesktopUpdater and the bridge to the channel owned by a host window, then to a manager that
 * reads the feed. Work for the window's thread comes back as a window message, so tests must pump
 * the event loop until a task is ready. A release is published first, then the cubit is started
 * and told to check. Only the last step, starting the update helper, is replaced by a log entry.
 */
#include <filesystem>
#include <fstream>
#include <random>

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include "backend_fixture.h"
#include "blocs/desktop_update_cubit.h"
#include "engine/message_bridge.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "runner_test_support.h"
#include "services/analytics_manager.h"
#include "services/desktop_updater.h"
#include "updater_channel.h"
#include "win32_window.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::pumpUntil;
using dazz::test::writeFile;
using testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// The framework's own manager, except that the hand-over for after the exit is only recorded:
// here it would start the update helper against the test process.
class RecordedHandOver final : public updates::UpdateManager
{
public:
    // `log` is kept as a reference and must outlive this manager; the fixture's order of members
    // sees to that.
    RecordedHandOver(std::unique_ptr<updates::UpdateManager> real, std::vector<std::string> &log)
        : m_real(std::move(real))
        , m_log(log)
    {}

    std::string currentVersion() override { return m_real->currentVersion(); }

    updates::CheckResult checkForUpdates() override { return m_real->checkForUpdates(); }

    bool downloadUpdates(const updates::UpdateInfo &update,
                         const updates::ProgressCallback &progress) override
    {
        return m_real->downloadUpdates(update, progress);
    }

    std::optional<updates::UpdateAsset> pendingUpdate() override { return m_real->pendingUpdate(); }

    // Writes the request as one line, for example "1.9.2+130 shown restart" for silent false and
    // restart true, and leaves out the extra arguments. Returning true lets the host carry on as
    // after a real hand-over, up to closing its window.
    bool waitExitThenApplyUpdate(const updates::UpdateAsset &asset,
                                 bool silent,
                                 bool restart,
                                 const std::vector<std::string> &) override
    {
        m_log.push_back(asset.version + (silent ? " silent" : " shown")
                        + (restart ? " restart" : ""));
        return true;
    }

    std::string lastError() const override { return m_real->lastError(); }

private:
    std::unique_ptr<updates::UpdateManager> m_real;
    std::vector<std::string> &m_log;
};

// A bare host window that serves the updater channel on one side of an in-process bridge.
class HostWindow final : public runner::Win32Window
{
public:
    HostWindow(engine::BinaryMessenger &hostSide, runner::UpdateManagerFactory factory)
        : m_hostSide(hostSide)
        , m_factory(std::move(factory))
    {}

protected:
    // The channel needs the window's handle, which does not exist yet in the constructor, so it is
    // made here.
    bool OnCreate() override
    {
        m_channel = std::make_unique<runner::UpdaterChannel>(m_hostSide, GetHandle(), m_factory);
        return true;
    }

    // The channel goes away together with the window whose handle it holds.
    void OnDestroy() override { m_channel.reset(); }

    LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override
    {
        // Lets the channel run its queued tasks on the window's thread. The message may still
        // arrive when the channel is not there, before OnCreate or after OnDestroy, hence the null
        // check; it counts as handled either way.
        if (message == runner::kRunUiTasksMessage) {
            if (m_channel)
                m_channel->DrainUiTasks();
            return 0;
        }
        return Win32Window::MessageHandler(window, message, wparam, lparam);
    }

private:
    engine::BinaryMessenger &m_hostSide;
    runner::UpdateManagerFactory m_factory;
    std::unique_ptr<runner::UpdaterChannel> m_channel;
};

// Stores the coroutine's result where a test can read it, since run() takes tasks without a value.
// Both pointers must stay valid until the task is ready.
QCoro::Task<> readStatus(DesktopUpdater *updater, DesktopUpdaterStatus *into)
{
    *into = co_await updater->status(std::nullopt);
}

// Keeps the event names in the order they were tracked and drops their parameters, so tests can
// compare the whole sequence.
class RecordingSink final : public AnalyticsSink
{
public:
    QStringList names;

    void start() override {}

    void track(QString name, AnalyticsParameters) override { names.append(name); }

    QCoro::Task<> flush() override { co_return; }
};

// The module's update state over the real host channel and update framework, for a program
// installed as 1.9.1+125 in a temporary folder, against the stand-in's update feed.
class DesktopUpdaterHostTest : public testing::Test
{
protected:
    DesktopUpdaterHostTest()
    {
        // This file makes the folder count as an installation and gives its version, so it is
        // written before a manager is made for the folder.
        writeFile(m_install / "dazz-install.json", R"({"version":"1.9.1+125"})");
        auto real = runner::DefaultUpdateManagerFactory(m_install);
        // `real` is captured by value because the window keeps the factory long after this
        // constructor has returned. Each manager made for the channel is wrapped, so no path leads
        // to the real hand-over.
        m_window = std::make_unique<HostWindow>(
            m_bridge.hostSide(), [this, real](const runner::FeedConfig &config, int timeoutMs) {
                return std::make_unique<RecordedHandOver>(real(config, timeoutMs), m_handOvers);
            });
        EXPECT_TRUE(m_window->Create(TEXT("DazzLoom"), {10, 10}, {640, 480}));
        // Create() has run OnCreate() by now, so the channel is already serving when the cubit
        // makes its first call.
        m_handle = m_window->GetHandle();
        m_subscription =
            m_cubit.listen([this](const DesktopUpdateState &s) { m_states.push_back(s); });
    }

    // Closes the cubit while the updater, the bridge and the recorded states still exist; members
    // are destroyed only after this body.
    ~DesktopUpdaterHostTest() override { m_cubit.close(); }

    // Puts a release where the backend's feed finds it. `claims` is pasted into the manifest
    // before the closing brace, so it has to begin with a comma, as in ,"sha256":"ee...".
    void publish(const std::string &version, const std::string &claims = {})
    {
        const fs::path folder =
            fs::path(m_backend.dataDir().toStdString()) / "desktop-updates" / "windows";
        // A fixed seed gives the same 204800 bytes in each run. The size makes the download arrive
        // in several pieces, which the progress test relies on.
        std::mt19937 generator(7);
        std::string package(200 * 1024, '\0');
        for (char &c : package)
            c = static_cast<char>(generator());
        // The package is written before the manifest, so the manifest does not name a file that is
        // missing.
        writeFile(folder / "dazzloom-update.zip", package);
        writeFile(folder / "manifest.json",
                  R"({"version":")" + version + R"(","package":"dazzloom-update.zip")" + claims
                      + "}");
    }

    void run(QCoro::Task<> task)
    {
        // The task is a parameter of run(), so the coroutine lives as long as the pumping. On a
        // timeout the ASSERT leaves only run(), and the test goes on to its next check.
        ASSERT_TRUE(pumpUntil([&task] { return task.isReady(); }));
    }

    std::vector<int> percentsSeen() const
    {
        std::vector<int> percents;
        for (const auto &state : m_states) {
            if (const auto *downloading = std::get_if<DesktopUpdateDownloading>(&state))
                percents.push_back(downloading->percent);
        }
        return percents;
    }

    test::Win32LayerTest m_layer;
    test::LogCapture m_logs;
    test::BackendFixture m_backend;
    QTemporaryDir m_folder;
    // Computed from m_folder, which therefore has to be declared above it.
    fs::path m_install = fs::path(m_folder.path().toStdString()) / "app";
    engine::MessageBridge m_bridge;
    // Declared before m_window so that it is destroyed after it: the managers behind the window's
    // channel write into this list.
    std::vector<std::string> m_handOvers;
    std::unique_ptr<HostWindow> m_window;
    HWND m_handle = nullptr;
    test::FakeClock m_clock;
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    DesktopUpdater m_updater{m_bridge.moduleSide(),
                             m_backend.baseUrl() + u"/api/desktop-updates/windows/"_s};
    DesktopUpdateCubit m_cubit{m_updater, [] { return u"ada-uid"_s; }, m_analytics, m_clock};
    std::vector<DesktopUpdateState> m_states;
    Subscription m_subscription;
};

} // namespace

TEST_F(DesktopUpdaterHostTest, ChecksDownloadsAndRestartsIntoTheRelease)
{
    publish("1.9.2+130");
    run(m_cubit.start());
    // The newer release is already published, yet start() alone does not report it; checkNow()
    // finds it.
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateUpToDate{}));

    run(m_cubit.checkNow());
    // One call covers both the check and the download that follows it.
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateReadyToRestart{u"1.9.2+130"_s}));
    const std::vector<int> percents = percentsSeen();
    ASSERT_GE(percents.size(), 3u) << "a package in pieces reports its way";
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // adjacent_find returning the end means no two neighbours are equal. Together with the sorted
    // check this makes the percentages strictly rising, so a repeated value is not reported twice.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
    EXPECT_EQ(m_sink.names,
              (QStringList{u"desktop_update_found"_s, u"desktop_update_downloaded"_s}));

    run(m_cubit.restartToUpdate(true));
    EXPECT_THAT(m_handOvers, ElementsAre("1.9.2+130 shown restart"));
    EXPECT_TRUE(pumpUntil([this] { return !IsWindow(m_handle); })) << "the host closes its window";
    EXPECT_TRUE(m_logs.errors().isEmpty()) << m_logs.errors().join(u'\n').toStdString();
}

TEST_F(DesktopUpdaterHostTest, APackageWithAnotherSha256FailsTheDownloadAndInstallsNothing)
{
    // 64 hex digits are a well-formed SHA-256, so the failure comes from comparing it with the
    // package and not from reading the manifest.
    publish("1.9.2+130", R"(,"sha256":")" + std::string(64, 'e') + R"(")");
    run(m_cubit.start());
    run(m_cubit.checkNow());
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateFailed{u"download"_s}));
    // The check itself succeeded, so the release is reported as found before the download fails.
    EXPECT_EQ(m_sink.names, (QStringList{u"desktop_update_found"_s, u"desktop_update_failed"_s}));
    EXPECT_THAT(m_logs.lines(LogLevel::Warning),
                ElementsAre(u"Desktop update download failed: download_failed The downloaded "
                            u"package does not match the release manifest"_s));

    // Asks the host directly, past the cubit: the rejected package must not be left as a
    // downloaded version, while the installed one is unchanged.
    DesktopUpdaterStatus status;
    run(readStatus(&m_updater, &status));
    EXPECT_TRUE(status.installed);
    EXPECT_EQ(status.currentVersion, u"1.9.1+125"_s);
    EXPECT_EQ(status.downloadedVersion, std::nullopt);
    // With nothing downloaded the request is dropped: no hand-over is recorded and the window
    // stays open.
    run(m_cubit.restartToUpdate(true));
    EXPECT_TRUE(m_handOvers.empty());
    EXPECT_TRUE(IsWindow(m_handle));
}
