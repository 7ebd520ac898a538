// The desktop's stop, discard and pause commands over a real local database and a fake clock.
#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/running_timer_cubit.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "desktop/shell/desktop_running_timer_card.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/start_up/app_navigator.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repo_test_database.h"
#include "repos/projects_repository_powersync.h"
#include "services/projects_flow.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "time_tracking_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/user_scope.h"
#include "widget_helpers.h"
#include "widgets/time_entry/time_entry_editor.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// Stands in for the app's flow so that a test can see which kit the View action opens. Only
// openProject() leaves a trace; the other calls do nothing, and createProject() finishes at once.
class RecordingFlow final : public ProjectsFlow
{
public:
    bool canEdit() const override { return false; }

    QCoro::Task<> createProject(QPointer<QObject>, bool, QString, std::optional<QString>) override
    {
        co_return;
    }

    void editProject(QObject *, const Project &) override {}

    void openProject(QObject *, const Project &project) override
    {
        // A kit without a document id is noted as an empty string, so the list still shows how
        // many times a kit was opened.
        opened.append(project.documentID().value_or(QString()));
    }

    void onEditorFinished(QObject *, const ProjectEditorResult &) override {}

    QStringList opened;
};

// The window a command starts from, with its navigator layer, over a repository `R`.
class TimerCommandsFixture
{
protected:
    // The locale goes in first because the tests compare English texts. The layout makes m_window
    // the parent of m_from, so the window deletes it together with the layer. The window is shown
    // and made active before any test sends keys or sets focus.
    TimerCommandsFixture()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        auto *layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_from);
        m_layer = new OverlayLayer(&m_window);
        m_window.resize(900, 700);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
    }

    // Hands out plain pointers to the fixture's own members, so makeTimer() has to run first or
    // the timer pointer is null. Pass the repository that the timer was built on, so that the
    // command and the timer work on the same kits.
    DesktopTimerServices services(ProjectsRepository &projects)
    {
        return {m_timer.get(), &projects, &m_flow, &m_timerClock};
    }

    // Kept out of the constructor because the repository belongs to the derived fixture, which
    // does not exist yet while this base is built.
    void makeTimer(ProjectsRepository &projects)
    {
        m_timer = std::make_unique<RunningTimerCubit>(
            m_preferences, projects, m_timerClock, u"user-a"_s, m_analytics);
    }

    SnackBarHost *host() const { return m_window.findChild<SnackBarHost *>(); }

    // Gives an empty string both when there is no host and when the host shows nothing, so one
    // call serves to check a text and to check for silence.
    QString message() const
    {
        const SnackBarHost *shown = host();
        return shown && shown->isShowingMessage() ? shown->label()->text() : QString();
    }

    // Searches only the topmost overlay. Null means either that no overlay is open or that the
    // open one has no button of this name.
    QPushButton *dialogButton(const QString &name) const
    {
        return m_layer->top() ? m_layer->top()->findChild<QPushButton *>(name) : nullptr;
    }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    QWidget m_window;
    QWidget *m_from = new QWidget;
    OverlayLayer *m_layer = nullptr;
    // This is 08:00 UTC on that day. Tests let time pass with advance(), which makes limits such
    // as 59 against 60 seconds exact.
    FakeClock m_timerClock{Instant(std::chrono::seconds(1'741'161'600))}; // 5 March 2025
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_timerClock};
    RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_timerClock};
    RecordingFlow m_flow;
    // Declared last so that it is destroyed first, before the preferences, clock and analytics it
    // was built from.
    std::unique_ptr<RunningTimerCubit> m_timer;
};

class TimerCommandsTest : public RepoTestDatabase, public TimerCommandsFixture
{
protected:
    // Each step needs the one before: the database, then the repository on it, then the stored
    // kit, then the timer over the repository.
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_repository = std::make_unique<PowerSyncProjectsRepository>(m_db);
        Project sunset(DrillType::Square,
                       FullOrPartialDrillType::Full,
                       ProjectStatusTypes::Started,
                       {.documentID = u"sunset"_s, .projectName = u"Sunset"_s});
        // The id is read back from the stored kit instead of being assumed. If the insert returns
        // something other than a Project, std::get throws and the test ends here.
        const auto stored = runTask(m_repository->insertProject(sunset));
        m_kitId = std::get<Project>(stored).documentID().value_or(QString());
        settle();
        makeTimer(*m_repository);
    }

    // Undoes SetUp() in reverse. The timer has to be reset by hand: it lives in the base fixture,
    // so it would otherwise outlast m_repository, a member of this derived class.
    void TearDown() override
    {
        m_timer.reset();
        m_repository.reset();
        RepoTestDatabase::TearDown();
    }

    // Reads the kit again on each call, so it sees what the repository holds now. A kit that is
    // not found gives the same empty list as a kit without records.
    QList<WorkLogRecord> workLog() const
    {
        const auto kit = m_repository->projectByDocumentId(m_kitId);
        return kit ? kit->workLogRecords() : QList<WorkLogRecord>{};
    }

    // Runs the command to its end, so it suits only stops that ask nothing. Tests that expect a
    // dialog keep the task, answer the dialog and then run the task.
    void stop() { runTask(stopDesktopTimer(m_from, services(*m_repository))); }

    void waitForMessage()
    {
        pumpUntil([this] { return !message().isEmpty(); });
    }

    // Needs a message on show, because host() is used without a null check. settle() lets the undo
    // finish before the test reads the timer or the log.
    void clickUndo()
    {
        QTest::mouseClick(host()->actionButton(), Qt::LeftButton);
        settle();
    }

    std::unique_ptr<PowerSyncProjectsRepository> m_repository;
    QString m_kitId;
};

// 59 seconds is one second short of what gets logged. The state is copied before the stop and
// compared as a whole afterwards, so the undo has to restore the old stretch and not start a new
// one.
TEST_F(TimerCommandsTest, UnderAMinuteIsNotLoggedAndUndoBringsItBack)
{
    m_timer->startTimer(m_kitId);
    const RunningTimerState before = m_timer->state();
    m_timerClock.advance(59s);

    stop();

    EXPECT_EQ(message(), u"Under a minute, so not logged"_s);
    // isVisibleTo() tells whether the button itself is hidden, whatever its parents do. With
    // nothing logged there is no record to view.
    EXPECT_FALSE(host()->secondActionButton()->isVisibleTo(host()));
    EXPECT_TRUE(workLog().isEmpty());
    clickUndo();
    EXPECT_EQ(m_timer->state(), before);
}

// Exactly 60 seconds is enough to be logged, which together with the 59-second test fixes the
// limit.
TEST_F(TimerCommandsTest, AMinuteIsAddedWithUndoAndView)
{
    m_timer->startTimer(m_kitId);
    m_timerClock.advance(60s);

    stop();
    settle();

    EXPECT_EQ(message(), u"Added 1m to Sunset"_s);
    ASSERT_EQ(workLog().size(), 1);
    EXPECT_EQ(workLog().front().duration(), 60s);
    EXPECT_EQ(host()->secondActionButton()->text(), u"View"_s);
    QTest::mouseClick(host()->secondActionButton(), Qt::LeftButton);
    EXPECT_EQ(m_flow.opened, QStringList{m_kitId});

    stop(); // idle: nothing happens
    m_timer->startTimer(m_kitId);
    m_timerClock.advance(2min);
    stop();
    settle();
    // Undo takes back only the latest record: the log goes from one to two with the second stop
    // and back to one here, and the timer runs again.
    clickUndo();
    EXPECT_TRUE(std::holds_alternative<RunningTimerRunning>(m_timer->state()));
    EXPECT_EQ(workLog().size(), 1);
}

// Six hours exactly is saved without a question, while a single microsecond more opens the dialog.
TEST_F(TimerCommandsTest, ASixHourStretchSavesAndALongerOneAsksFirst)
{
    m_timer->startTimer(m_kitId);
    m_timerClock.advance(6h);
    stop();
    settle();
    EXPECT_EQ(message(), u"Added 6h 00m to Sunset"_s);

    m_timer->startTimer(m_kitId);
    const RunningTimerState running = m_timer->state();
    m_timerClock.advance(6h + 1us);
    // The task is held because it cannot end until the dialog is answered. settle() gives the
    // dialog time to open.
    auto command = stopDesktopTimer(m_from, services(*m_repository));
    settle();

    ASSERT_NE(m_layer->top(), nullptr);
    EXPECT_EQ(child<QLabel>(*m_layer->top(), u"hoursDialogTitle"_s)->text(),
              u"Save this session?"_s);
    EXPECT_EQ(dialogButton(u"hoursCancel"_s)->text(), u"Keep Running"_s);
    EXPECT_NE(dialogButton(u"hoursDiscard"_s), nullptr);
    EXPECT_FALSE(dialogButton(u"addBreak"_s)->isVisibleTo(m_layer->top()));

    // Escape counts as Keep Running: the state equals the copy taken before the stop, and the log
    // still holds just the six-hour record.
    QTest::keyClick(m_layer->top(), Qt::Key_Escape);
    runTask(std::move(command));
    EXPECT_EQ(m_timer->state(), running);
    EXPECT_EQ(workLog().size(), 1);
}

// The timer has run for seven hours, but the end is corrected to two hours after the start, so two
// hours are logged.
TEST_F(TimerCommandsTest, TheLongSessionDialogSavesTheCorrectedEnd)
{
    m_timer->startTimer(m_kitId);
    m_timerClock.advance(7h);
    auto command = stopDesktopTimer(m_from, services(*m_repository));
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    auto *end = m_layer->top()->findChild<TimeBox *>(u"endBox"_s);
    ASSERT_NE(end, nullptr);
    // std::get throws unless the timer is running, so this also shows that the open dialog has not
    // stopped it.
    const LocalDateTime started = std::get<RunningTimerRunning>(m_timer->state()).startedAt;
    const LocalDateTime finished = started + 2h;
    end->setFocus();
    // Only the minute is padded to two digits: 9 hours 5 minutes becomes 9:05, and 10 hours 0
    // minutes becomes 10:00.
    end->setText(u"%1:%2"_s.arg(finished.hour()).arg(finished.minute(), 2, 10, QChar(u'0')));
    // Return ends the edit as a user would, before the confirm button is clicked.
    QTest::keyClick(end, Qt::Key_Return);
    QTest::mouseClick(dialogButton(u"hoursConfirm"_s), Qt::LeftButton);
    runTask(std::move(command));
    waitForMessage();
    settle();

    EXPECT_EQ(message(), u"Added 2h 00m to Sunset"_s);
    ASSERT_EQ(workLog().size(), 1);
    // Compares the end itself and not just the length, since a record of two hours could also lie
    // at the wrong time of day.
    EXPECT_EQ(workLog().front().timeEnded(), finished);
}

// Undoing a discard differs from undoing a stop: the timer comes back paused with its 20 minutes
// worked, not running.
TEST_F(TimerCommandsTest, DiscardAsksAndUndoBringsTheTimerBackPaused)
{
    m_timer->startTimer(m_kitId);
    m_timerClock.advance(20min);
    auto command = discardDesktopTimer(m_from, services(*m_repository));
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    EXPECT_EQ(child<QLabel>(*m_layer->top(), u"questionMessage"_s)->text(),
              u"The 20m so far won't be logged."_s);
    EXPECT_EQ(dialogButton(u"questionNo"_s)->text(), u"Keep Timer"_s);
    QTest::mouseClick(dialogButton(u"questionYes"_s), Qt::LeftButton);
    runTask(std::move(command));
    settle();

    EXPECT_EQ(message(), u"Timer discarded"_s);
    EXPECT_TRUE(std::holds_alternative<RunningTimerIdle>(m_timer->state()));
    clickUndo();
    // Points into the timer's own state, so it must not be used after the state changes again.
    const auto *paused = std::get_if<RunningTimerPaused>(&m_timer->state());
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->worked, 20min);
    EXPECT_EQ(workLog().size(), 1);
}

// Escape on the question means the same as Keep Timer: the state stays as it was and no message
// appears.
TEST_F(TimerCommandsTest, AnsweringKeepTimerKeepsIt)
{
    m_timer->startTimer(m_kitId);
    m_timerClock.advance(20min);
    const RunningTimerState running = m_timer->state();
    auto command = discardDesktopTimer(m_from, services(*m_repository));
    settle();
    QTest::keyClick(m_layer->top(), Qt::Key_Escape);
    runTask(std::move(command));
    EXPECT_EQ(m_timer->state(), running);
    EXPECT_TRUE(message().isEmpty());
}

// Failing writes, on the in-memory repository that can be told to fail.
class TimerCommandFailuresTest : public testing::Test, public TimerCommandsFixture
{
protected:
    // The timer is started while writes still work; each test breaks the repository afterwards.
    // Ten minutes lies between the one-minute and six-hour limits, so a stop goes straight to
    // saving without a dialog.
    TimerCommandFailuresTest()
    {
        m_repository.setKits({Project(DrillType::Square,
                                      FullOrPartialDrillType::Full,
                                      ProjectStatusTypes::Started,
                                      {.documentID = u"sunset"_s, .projectName = u"Sunset"_s})});
        makeTimer(m_repository);
        m_timer->startTimer(u"sunset"_s);
        m_timerClock.advance(10min);
    }

    FakeWorkLogRepository m_repository;
};

// A write that fails must not cost the user the session, so the timer has to be still running
// after the message.
TEST_F(TimerCommandFailuresTest, AFailedStopSaysTheTimerKeepsRunning)
{
    m_repository.setFailWrites(true);
    runTask(stopDesktopTimer(m_from, services(m_repository)));
    EXPECT_EQ(message(), u"The session couldn't be saved. The timer keeps running."_s);
    EXPECT_TRUE(std::holds_alternative<RunningTimerRunning>(m_timer->state()));
}

// The kit disappears while its timer runs. Writes are not set to fail here, so the text must come
// from the missing kit and differ from that of a failed save.
TEST_F(TimerCommandFailuresTest, AStopForADeletedKitSaysSo)
{
    m_repository.setKits({});
    runTask(stopDesktopTimer(m_from, services(m_repository)));
    EXPECT_EQ(message(), u"This kit was deleted, so the session wasn't saved."_s);
}

// Pausing writes to the repository too, so a failed write leaves the timer running instead of
// paused.
TEST_F(TimerCommandFailuresTest, AFailedPauseSaysTheTimerKeepsRunning)
{
    m_repository.setFailWrites(true);
    runTask(pauseDesktopTimer(m_from, m_timer.get()));
    EXPECT_EQ(message(), u"The pause couldn't be saved, so the timer keeps running."_s);
    EXPECT_TRUE(std::holds_alternative<RunningTimerRunning>(m_timer->state()));
}

// Clicks `target` where it shows, through the window, as a user does: the window finds the
// widget under the pointer, so one standing over `target` takes the click instead.
void clickWhereShown(QWidget *target)
{
    // The click goes to the native window, so the point must be in window coordinates. The window
    // has to be shown already, because windowHandle() is null until a native window exists.
    QWidget *window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// The sidebar card in the real shell, under the navigator, in a window with its layers, as
// the app holds it; the timer and the kits come from the user's scope.
class TimerCardInShellTest : public RepoTestDatabase, public TimerCommandsFixture
{
protected:
    // The factories are registered before the first get(), since the timer's factory asks the
    // scope for the repository. The kit is stored before the shell is built.
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        m_scope.registerFactory<ProjectsRepository>(
            [this](UserScope &) { return std::make_unique<PowerSyncProjectsRepository>(m_db); });
        m_scope.registerFactory<RunningTimerCubit>([this](UserScope &s) {
            return std::make_unique<RunningTimerCubit>(
                m_preferences, s.get<ProjectsRepository>(), m_timerClock, s.userId(), m_analytics);
        });
        m_scope.registerFactory<ProjectsFlow>(
            [](UserScope &) { return std::make_unique<RecordingFlow>(); });
        Project sunset(DrillType::Square,
                       FullOrPartialDrillType::Full,
                       ProjectStatusTypes::Started,
                       {.documentID = u"sunset"_s, .projectName = u"Sunset"_s});
        const auto stored = runTask(m_scope.get<ProjectsRepository>().insertProject(sunset));
        m_kitId = std::get<Project>(stored).documentID().value_or(QString());
        settle();

        DesktopShellServices services;
        services.analytics = &m_analytics;
        services.clock = &m_timerClock;
        DesktopPage projects;
        projects.tabName = u"projects"_s;
        // An empty page is enough, as the tests look only at the sidebar card and the messages.
        projects.page = [](DesktopPageContext &) { return new QWidget; };
        services.pages = {projects};
        m_shellWindow = new QWidget;
        auto *layout = new QVBoxLayout(m_shellWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *shell = new DesktopShell(m_scope, std::move(services), m_locale);
        layout->addWidget(new AppNavigator(shell, m_timerClock, m_locale, {}, m_shellWindow));
        // Created after the navigator, so this layer and the message host below stack above it in
        // the window.
        new OverlayLayer(m_shellWindow);
        new SnackBarHost(m_shellWindow);
        m_shellWindow->resize(1280, 720);
        m_shellWindow->show();
        QApplication::setActiveWindow(m_shellWindow);
        settle();
    }

    // The window goes first because its widgets use objects of the scope. The scope ends before
    // the database because its repository works on m_db.
    void TearDown() override
    {
        delete m_shellWindow;
        m_scope.end();
        RepoTestDatabase::TearDown();
    }

    // Use this and not m_timer, which stays null here because makeTimer() is not called. The scope
    // is the one given to the shell, so the card shows this timer.
    RunningTimerCubit &timer() { return m_scope.get<RunningTimerCubit>(); }

    QList<WorkLogRecord> workLog()
    {
        const auto kit = m_scope.get<ProjectsRepository>().projectByDocumentId(m_kitId);
        return kit ? kit->workLogRecords() : QList<WorkLogRecord>{};
    }

    DesktopRunningTimerCard *card() const
    {
        return m_shellWindow->findChild<DesktopRunningTimerCard *>();
    }

    // The window can hold more than one host, so this looks for one that is showing a message and
    // gives null if none is. The base fixture's host() searches m_window instead.
    SnackBarHost *shownHost() const
    {
        for (SnackBarHost *host : m_shellWindow->findChildren<SnackBarHost *>()) {
            if (host->isShowingMessage())
                return host;
        }
        return nullptr;
    }

    UserScope m_scope{u"user-a"_s};
    QWidget *m_shellWindow = nullptr;
    QString m_kitId;
};

// Stops from the card once below and once above the minute limit, in the same shell. Both times
// the undo must bring back the earlier state, the empty log and the visible card.
TEST_F(TimerCardInShellTest, UndoOfAStopFromTheCardBringsTheTimerBack)
{
    struct Case
    {
        Duration worked;
        QString message;
        int logged; // records the stop wrote
    };

    const Case cases[] = {
        {59s, u"Under a minute, so not logged"_s, 0},
        {72min, u"Added 1h 12m to Sunset"_s, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        timer().startTimer(m_kitId);
        const RunningTimerState before = timer().state();
        m_timerClock.advance(c.worked);
        settle();
        ASSERT_NE(card(), nullptr);
        ASSERT_TRUE(card()->isVisible());

        clickWhereShown(card()->stopButton());
        settle();
        // Waits for the message instead of expecting it at once; the null check below reports a
        // message that never came.
        pumpUntil([this] { return shownHost() != nullptr; });
        SnackBarHost *host = shownHost();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->label()->text(), c.message);
        EXPECT_TRUE(std::holds_alternative<RunningTimerIdle>(timer().state()));
        EXPECT_EQ(workLog().size(), c.logged);
        EXPECT_FALSE(card()->isVisible());

        ASSERT_TRUE(host->actionButton()->isVisible());
        EXPECT_EQ(host->actionButton()->text(), u"Undo"_s);
        clickWhereShown(host->actionButton());
        settle();

        EXPECT_FALSE(host->isShowingMessage());
        EXPECT_EQ(timer().state(), before);
        // In the 72-minute case the stop wrote one record, so an empty list here means that the
        // undo removed it.
        EXPECT_TRUE(workLog().isEmpty());
        EXPECT_TRUE(card()->isVisible());
        // Discards on the timer itself, which asks nothing, so the next case starts from an idle
        // timer and an empty log.
        runTask(timer().discardTimer());
        settle();
    }
}

} // namespace
} // namespace dazz::test
