/*
 * Drives desktop updates through start, check, download and restart against a fake host and a fake
 * clock. A test scripts the host's answer to a method, starts the cubit and moves the clock, so
 * that timed checks fall due. A call without a scripted answer is held until the test answers it,
 * which keeps a check or download in flight. Outcomes are read from the published states, the
 * host's calls, the analytics events and the log. The last test uses the updater alone and
 * destroys it while its calls still wait.
 */
#include "blocs/desktop_update_cubit.h"

#include <gmock/gmock.h>

#include "fake_clock.h"
#include "fake_updater_host.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/analytics_manager.h"
#include "start_up_fakes.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using dazz::test::FakeUpdaterHost;
using dazz::test::runTask;
using testing::ElementsAre;
using testing::IsEmpty;

namespace dazz {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the state types; a failed comparison then prints a readable state.
inline void PrintTo(const DesktopUpdateState &state, std::ostream *os)
{
    std::visit(
        [os](const auto &s) {
            using S = std::decay_t<decltype(s)>;
            // The last branch takes whatever is left and reads `stage`, so a new state without
            // that field fails to compile here until it gets its own branch.
            if constexpr (std::is_same_v<S, DesktopUpdateUnavailable>)
                *os << "unavailable";
            else if constexpr (std::is_same_v<S, DesktopUpdateUpToDate>)
                *os << "upToDate";
            else if constexpr (std::is_same_v<S, DesktopUpdateChecking>)
                *os << "checking";
            else if constexpr (std::is_same_v<S, DesktopUpdateDownloading>)
                *os << "downloading(" << s.version.toStdString() << ", " << s.percent << ")";
            else if constexpr (std::is_same_v<S, DesktopUpdateReadyToRestart>)
                *os << "readyToRestart(" << s.version.toStdString() << ")";
            else
                *os << "failed(" << s.stage.toStdString() << ")";
        },
        state);
}

} // namespace dazz

namespace {

const QString kFeed = u"http://127.0.0.1:1/api/desktop-updates/windows/"_s;

engine::Value found(const std::string &version)
{
    return engine::ValueMap{{"version", version}};
}

// What a call to the updater ended with: the channel error's code, or "answered".
template <typename T>
QCoro::Task<> recordEnd(QCoro::Task<T> call, QString *end)
{
    // The call is taken by value, so it lives in this coroutine while it waits; `end` must outlive
    // the returned task. Errors of other types are not caught here.
    try {
        co_await std::move(call);
        *end = u"answered"_s;
    } catch (const ChannelError &error) {
        *end = error.code();
    }
}

class DesktopUpdateCubitTest : public testing::Test
{
protected:
    DesktopUpdateCubitTest()
    {
        // Listening does not replay the current state, so m_states begins with the first change
        // after this.
        m_subscription =
            m_cubit.listen([this](const DesktopUpdateState &s) { m_states.push_back(s); });
    }

    // Closes the cubit while the members it uses are still alive. One test has closed it by then,
    // so a second close must do no harm.
    ~DesktopUpdateCubitTest() override { m_cubit.close(); }

    void start(engine::Value status = FakeUpdaterHost::installed())
    {
        // The answer is scripted before start() asks for it; otherwise the call would be held and
        // start() could not finish.
        m_host.script("status", FakeUpdaterHost::success(std::move(status)));
        runTask(m_cubit.start());
    }

    // Moves the fake time on and lets the channel deliver what the timers started.
    void advance(std::chrono::seconds by)
    {
        // The clock fires the timers that have fallen due, and settle() then delivers the calls
        // they made and the scripted answers. Without it the checks after an advance would look
        // too early.
        m_clock.advance(by);
        FakeUpdaterHost::settle();
    }

    std::size_t callsOf(const std::string &method) const
    {
        const auto methods = m_host.methods();
        return static_cast<std::size_t>(std::count(methods.begin(), methods.end(), method));
    }

    QStringList eventNames() const { return m_sink.names(); }

    test::LogCapture m_logs;
    test::FakeClock m_clock;
    test::RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    FakeUpdaterHost m_host;
    DesktopUpdater m_updater{m_host.moduleSide(), kFeed};
    std::optional<QString> m_userId;
    // Members are built in the order declared, so the cubit comes after everything it is given.
    // The user id is read through a function, so a test can sign someone in after construction.
    DesktopUpdateCubit m_cubit{m_updater, [this] { return m_userId; }, m_analytics, m_clock};
    std::vector<DesktopUpdateState> m_states;
    Subscription m_subscription;
};

} // namespace

TEST_F(DesktopUpdateCubitTest, StartFollowsTheHostsStatus)
{
    struct Case
    {
        const char *name;
        FakeUpdaterHost::Answer status;
        DesktopUpdateState expected;
        // Timers pending after the start: two when the program is installed and up to date, for
        // the first check and the periodic one, and none otherwise.
        std::size_t timers;
    };

    const std::vector<Case> cases{
        {"installed",
         FakeUpdaterHost::success(FakeUpdaterHost::installed()),
         DesktopUpdateUpToDate{},
         2},
        {"a download waits",
         FakeUpdaterHost::success(FakeUpdaterHost::installed("1.9.2+130")),
         DesktopUpdateReadyToRestart{u"1.9.2+130"_s},
         0},
        {"not installed",
         FakeUpdaterHost::success(engine::ValueMap{{"installed", false}}),
         DesktopUpdateUnavailable{},
         0},
        {"installed is no bool",
         FakeUpdaterHost::success(engine::ValueMap{{"installed", "true"}}),
         DesktopUpdateUnavailable{},
         0},
        {"no answer value", FakeUpdaterHost::success(), DesktopUpdateUnavailable{}, 0},
        {"an error answer",
         FakeUpdaterHost::error("boom", "the framework failed"),
         DesktopUpdateUnavailable{},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a clock, host and cubit of its own, so no timer or unused answer carries
        // over; the log and analytics are shared and checked once after the loop.
        test::FakeClock clock;
        FakeUpdaterHost host;
        DesktopUpdater updater(host.moduleSide(), kFeed);
        DesktopUpdateCubit cubit(
            updater, [] { return std::nullopt; }, m_analytics, clock);
        host.script("status", c.status);
        for (int i = 0; i < 9; ++i)
            host.script("check", FakeUpdaterHost::success());
        runTask(cubit.start());
        EXPECT_EQ(cubit.state(), c.expected);
        EXPECT_EQ(clock.pendingTimers(), c.timers);
        // without timers nothing ever checks
        clock.advance(20s);
        FakeUpdaterHost::settle();
        for (int i = 0; i < 8; ++i) {
            clock.advance(1800s);
            FakeUpdaterHost::settle();
        }
        // With timers the host sees 10 calls: the status, the check at 20 s and eight periodic
        // ones from 1800 s to 14400 s. Without them it sees the status alone.
        EXPECT_EQ(host.methods().size(), c.timers == 0 ? 1u : 10u);
        cubit.close();
    }
    // The error answer alone is logged as an error; an odd or absent value quietly counts as
    // unavailable.
    EXPECT_THAT(m_logs.errors(),
                ElementsAre(u"Desktop updater status failed: ChannelError: boom: the framework "
                            u"failed"_s));
    EXPECT_THAT(eventNames(), IsEmpty());
}

// The forced-update dialog opens as soon as a stored "required" is read, often before the host
// has told whether the program is installed: its check must not be lost until the timed one.
TEST_F(DesktopUpdateCubitTest, ACheckAskedBeforeTheHostsStatusRunsOnceItArrives)
{
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        test::FakeClock clock;
        FakeUpdaterHost host;
        DesktopUpdater updater(host.moduleSide(), kFeed);
        DesktopUpdateCubit cubit(
            updater, [] { return std::nullopt; }, m_analytics, clock);
        host.script("status",
                    FakeUpdaterHost::success(installed ? FakeUpdaterHost::installed()
                                                       : engine::ValueMap{{"installed", false}}));
        host.script("check", FakeUpdaterHost::success());
        // A QCoro task starts running as soon as it is created, so start() is already under way
        // when checkNow() is called.
        QCoro::Task<> starting = cubit.start();
        runTask(cubit.checkNow());
        // checkNow() returns without having asked the host to check. The status call may or may
        // not have reached the host by now, so both outcomes pass.
        EXPECT_TRUE(host.methods().empty() || host.methods() == std::vector<std::string>{"status"});
        runTask(std::move(starting));
        FakeUpdaterHost::settle();
        const auto methods = host.methods();
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "check"), installed ? 1 : 0);
        EXPECT_EQ(cubit.state(),
                  installed ? DesktopUpdateState(DesktopUpdateUpToDate{})
                            : DesktopUpdateState(DesktopUpdateUnavailable{}));
        cubit.close();
    }
}

TEST_F(DesktopUpdateCubitTest, ATimedCheckThatFailsIsRetriedOnceQuietly)
{
    start();
    m_host.script("check", FakeUpdaterHost::error("check_failed", "offline"));
    advance(20s);
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateFailed{u"check"_s}));
    // The first failure is kept to a log warning; analytics hears only of the retry's failure.
    EXPECT_THAT(eventNames(), IsEmpty());
    EXPECT_THAT(m_logs.lines(LogLevel::Warning),
                ElementsAre(u"Desktop update check failed: check_failed offline"_s));

    m_host.script("check", FakeUpdaterHost::error("busy", "Another update operation is running"));
    // The retry is due 60 s after the failure: nothing at 59 s, a second check one second later.
    advance(59s);
    EXPECT_EQ(callsOf("check"), 1u);
    advance(1s);
    EXPECT_EQ(callsOf("check"), 2u);
    EXPECT_THAT(eventNames(), ElementsAre(u"desktop_update_failed"_s));
    EXPECT_EQ(m_sink.only(u"desktop_update_failed"_s),
              (AnalyticsParameters{{u"stage"_s, u"check"_s},
                                   {u"error"_s, u"busy: Another update operation is running"_s}}));
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateFailed{u"check"_s}));
    EXPECT_FALSE(m_cubit.isBusy());

    // the failed retry arms nothing; the periodic check, 1800 s after the start, goes on
    m_host.script("check", FakeUpdaterHost::success());
    // The clock stands at 20 + 60 = 80 s, so 1719 s leads to 1799 s and one more reaches the
    // periodic check at 1800 s.
    advance(1719s);
    EXPECT_EQ(callsOf("check"), 2u);
    advance(1s);
    EXPECT_EQ(callsOf("check"), 3u);
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateUpToDate{}));
}

TEST_F(DesktopUpdateCubitTest, AFailedDownloadIsReportedAndNotRetried)
{
    start();
    m_host.script("check", FakeUpdaterHost::success(found("1.9.2+130")));
    m_host.script("download", FakeUpdaterHost::error("download_failed", "disk full"));
    advance(20s);
    EXPECT_THAT(m_states,
                ElementsAre(DesktopUpdateState(DesktopUpdateUpToDate{}),
                            DesktopUpdateState(DesktopUpdateChecking{}),
                            DesktopUpdateState(DesktopUpdateDownloading{u"1.9.2+130"_s, 0}),
                            DesktopUpdateState(DesktopUpdateFailed{u"download"_s})));
    EXPECT_THAT(eventNames(), ElementsAre(u"desktop_update_found"_s, u"desktop_update_failed"_s));
    EXPECT_EQ(m_sink.only(u"desktop_update_failed"_s),
              (AnalyticsParameters{{u"stage"_s, u"download"_s},
                                   {u"error"_s, u"download_failed: disk full"_s}}));
    EXPECT_THAT(m_logs.lines(LogLevel::Warning),
                ElementsAre(u"Desktop update download failed: download_failed disk full"_s));
    // This is twice the 60 s after which a failed check is retried, so a retry would have shown by
    // now.
    advance(120s);
    EXPECT_EQ(callsOf("check"), 1u);
}

TEST_F(DesktopUpdateCubitTest, DownloadsWithProgressAndIgnoresTimersWhileBusyOrReady)
{
    start();
    m_host.sendProgress(10); // no download in flight: dropped
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateUpToDate{}));

    // The download gets no scripted answer, so it stays in flight while the steps below try to
    // disturb it.
    m_host.script("check", FakeUpdaterHost::success(found("1.9.2+130")));
    advance(20s);
    ASSERT_EQ(m_host.heldCount("download"), 1u);
    EXPECT_TRUE(m_cubit.isBusy());
    advance(1780s); // the periodic check falls due during the download
    EXPECT_EQ(callsOf("check"), 1u);
    runTask(m_cubit.checkNow());
    EXPECT_EQ(callsOf("check"), 1u);

    m_host.sendProgress(40);
    m_host.sendProgress(40);
    m_host.sendProgress(100);
    m_host.answerHeld("download", FakeUpdaterHost::success());
    EXPECT_THAT(m_states,
                ElementsAre(DesktopUpdateState(DesktopUpdateUpToDate{}),
                            DesktopUpdateState(DesktopUpdateChecking{}),
                            DesktopUpdateState(DesktopUpdateDownloading{u"1.9.2+130"_s, 0}),
                            DesktopUpdateState(DesktopUpdateDownloading{u"1.9.2+130"_s, 40}),
                            DesktopUpdateState(DesktopUpdateDownloading{u"1.9.2+130"_s, 100}),
                            DesktopUpdateState(DesktopUpdateReadyToRestart{u"1.9.2+130"_s})));
    EXPECT_THAT(eventNames(),
                ElementsAre(u"desktop_update_found"_s, u"desktop_update_downloaded"_s));
    EXPECT_FALSE(m_cubit.isBusy());

    // An update is waiting now: late progress, 3600 s of time, which is two periods, and a check
    // by hand must leave the states and the calls alone.
    const std::size_t states = m_states.size();
    m_host.sendProgress(50);
    advance(3600s);
    runTask(m_cubit.checkNow());
    EXPECT_EQ(m_states.size(), states);
    EXPECT_EQ(callsOf("check"), 1u);
}

TEST_F(DesktopUpdateCubitTest, RestartsOnlyFromAWaitingUpdate)
{
    runTask(m_cubit.restartToUpdate(true)); // unavailable
    start();
    runTask(m_cubit.restartToUpdate(false)); // up to date
    m_host.script("check", FakeUpdaterHost::success(found("1.9.2+130")));
    // The task is kept and finished later, since the check goes on into a download that the host
    // holds.
    auto checking = m_cubit.checkNow();
    FakeUpdaterHost::settle();
    runTask(m_cubit.restartToUpdate(true)); // downloading
    EXPECT_EQ(callsOf("restart"), 0u);
    EXPECT_THAT(eventNames(), ElementsAre(u"desktop_update_found"_s));

    m_host.answerHeld("download", FakeUpdaterHost::success());
    runTask(std::move(checking));
    m_host.script("restart", FakeUpdaterHost::error("restart_failed", "cannot start the helper"));
    runTask(m_cubit.restartToUpdate(true));
    EXPECT_EQ(callsOf("restart"), 1u);
    EXPECT_EQ(m_sink.only(u"desktop_update_restart"_s),
              (AnalyticsParameters{{u"version"_s, u"1.9.2+130"_s}, {u"forced"_s, true}}));
    EXPECT_EQ(m_sink.only(u"desktop_update_failed"_s),
              (AnalyticsParameters{{u"stage"_s, u"restart"_s},
                                   {u"error"_s, u"restart_failed: cannot start the helper"_s}}));
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateFailed{u"restart"_s}));
    // A failed restart is logged as an error, whereas failed checks and downloads are logged as
    // warnings.
    EXPECT_THAT(
        m_logs.errors(),
        ElementsAre(
            u"Desktop update restart failed: ChannelError: restart_failed: cannot start the helper"_s));
}

TEST_F(DesktopUpdateCubitTest, ARestartHandsTheWaitingUpdateOverOnce)
{
    start(FakeUpdaterHost::installed("1.9.2+130"));
    m_host.script("restart", FakeUpdaterHost::success());
    auto first = m_cubit.restartToUpdate(false);
    // Both calls are made before either is run to its end. The second has to find the first under
    // way and send nothing, neither to the host nor to analytics.
    auto second = m_cubit.restartToUpdate(false);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(callsOf("restart"), 1u);
    EXPECT_EQ(m_sink.only(u"desktop_update_restart"_s),
              (AnalyticsParameters{{u"version"_s, u"1.9.2+130"_s}, {u"forced"_s, false}}));
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateReadyToRestart{u"1.9.2+130"_s}));
}

TEST_F(DesktopUpdateCubitTest, EveryCallCarriesTheFeedAndWhoeverIsSignedInNow)
{
    start();
    // Signing in after start() shows that the id is read anew for a call and not kept from
    // construction.
    m_userId = u"ada-uid"_s;
    m_host.script("check", FakeUpdaterHost::success());
    runTask(m_cubit.checkNow());
    ASSERT_EQ(m_host.calls.size(), 2u);
    // With nobody signed in, the headers are still sent, as an empty map.
    EXPECT_EQ(m_host.calls[0].arguments,
              engine::Value(engine::ValueMap{{"feedUrl", kFeed.toStdString()},
                                             {"headers", engine::ValueMap{}}}));
    EXPECT_EQ(m_host.calls[1].arguments,
              engine::Value(
                  engine::ValueMap{{"feedUrl", kFeed.toStdString()},
                                   {"headers", engine::ValueMap{{"X-DazzLoom-Uid", "ada-uid"}}}}));
}

TEST_F(DesktopUpdateCubitTest, ResultsAfterTheCloseChangeNothing)
{
    start();
    advance(20s);
    ASSERT_EQ(m_host.heldCount("check"), 1u);
    m_cubit.close();
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
    m_host.answerHeld("check", FakeUpdaterHost::success(found("1.9.2+130")));
    EXPECT_EQ(callsOf("download"), 0u);
    EXPECT_THAT(eventNames(), IsEmpty());
    // The state stays where the close found it: the update in the late answer is neither published
    // nor downloaded.
    EXPECT_EQ(m_cubit.state(), DesktopUpdateState(DesktopUpdateChecking{}));
}

// The host's answer may still be queued, or never come, when the updater goes: each call ends
// with the channel error its callers handle instead of staying suspended.
TEST(DesktopUpdaterTest, CallsStillWaitingEndWhenTheUpdaterGoes)
{
    for (const bool delivered : {true, false}) {
        SCOPED_TRACE(delivered ? "held by the host" : "still on its way");
        FakeUpdaterHost host;
        auto updater = std::make_unique<DesktopUpdater>(host.moduleSide(), kFeed);
        // Sized once and not grown afterwards, because the tasks keep pointers to its elements.
        std::vector<QString> ends(4);
        std::vector<QCoro::Task<>> calls;
        calls.push_back(recordEnd(updater->status(std::nullopt), &ends[0]));
        calls.push_back(recordEnd(updater->check(std::nullopt), &ends[1]));
        calls.push_back(recordEnd(updater->download([](int) {}, std::nullopt), &ends[2]));
        calls.push_back(recordEnd(updater->restart(std::nullopt), &ends[3]));
        // This is where the two runs differ: the calls either reach the host, which holds them, or
        // are still queued when the updater goes.
        if (delivered) {
            FakeUpdaterHost::settle();
            ASSERT_EQ(host.calls.size(), 4u);
        }

        // Destroying the updater has to end the four waiting calls with the code "closed", without
        // any help from the host.
        updater.reset();
        EXPECT_THAT(ends, testing::Each(u"closed"_s));
        FakeUpdaterHost::settle();
        // The host can answer only a call that it holds, hence the test. The answer comes after
        // the updater has gone and must not overwrite the end already recorded.
        if (host.heldCount("status") > 0)
            host.answerHeld("status", FakeUpdaterHost::success(FakeUpdaterHost::installed()));
        EXPECT_EQ(ends[0], u"closed"_s) << "a late answer goes nowhere";
    }
}
