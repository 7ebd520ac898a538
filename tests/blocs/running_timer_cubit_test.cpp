/*
 * Drives the running timer through start, pause, resume, stop, discard and undo, and checks three
 * things that must agree: the cubit's state, the keys in preferences and the work log in the
 * repository. The cubit restores itself from preferences when it is constructed, so a second cubit
 * over the same store stands for an app restart or another user signing in. Time moves only when a
 * test advances the fake clock, which makes each duration exact. A pause saves the session so far
 * as a work log record, and later pauses and the stop replace that record under the same session
 * id.
 */
#include "blocs/running_timer_cubit.h"

#include <memory>

#include <gmock/gmock.h>

#include "../models/time_zone.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "run_task.h"
#include "time_tracking_fakes.h"
#include "time_tracking_printers.h"
#include "utils/crash_reporter.h"
#include "utils/dazz_shared_preferences.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const QString kKit = u"kit-1"_s;
const QString kOtherKit = u"kit-2"_s;
// Has to stand above kTimerKeys, whose initialiser calls key() with this value as the default.
const QString kUser = u"user-a"_s;

// A timer key of `user`.
QString key(const char *name, const QString &user = kUser)
{
    return QString::fromLatin1(name) + u'_' + user;
}

// The order is part of the expectation, since tests compare this list with the sequence in which
// the cubit writes its keys. The first entry, for example, is "running_timer_project_id_user-a".
const QStringList kTimerKeys = {
    key("running_timer_project_id"),
    key("running_timer_started_at"),
    key("running_timer_resumed_at"),
    key("running_timer_paused_at"),
    key("running_timer_worked_before"),
    key("running_timer_session_id"),
};

Project kit(const QString &id, QList<WorkLogRecord> workLog = {})
{
    return Project(DrillType::Square,
                   FullOrPartialDrillType::Full,
                   ProjectStatusTypes::Started,
                   Project::Changes{.documentID = id, .workLogRecords = std::move(workLog)});
}

// Keeps each report as "reason: error" text so that tests can count them; the middle argument is
// dropped.
class RecordingCrashReporter final : public CrashReporter
{
public:
    void recordError(QString error, QString, QString reason) override
    {
        reports.append(reason + u": "_s + error);
    }

    QStringList reports;
};

class RunningTimerCubitTest : public testing::Test
{
protected:
    // The crash reporter is shared by the whole process, so the previous one is kept here and put
    // back by the destructor. Otherwise later tests would go on reporting into this fixture's
    // recorder.
    RunningTimerCubitTest()
    {
        m_clock.setNow(at(9, 0).instant());
        m_repository.setKits({kit(kKit), kit(kOtherKit)});
        m_previousReporter = setCrashReporter(m_crashes);
    }

    ~RunningTimerCubitTest() override { setCrashReporter(m_previousReporter); }

    // 5 March 2025 in Berlin, a day without a clock change.
    static LocalDateTime at(int hour, int minute, int second = 0)
    {
        return LocalDateTime::fromFields(2025, 3, 5, hour, minute, second);
    }

    LocalDateTime now() const { return LocalDateTime::now(m_clock); }

    // Each cubit made here uses the same store, repository and clock, so whatever one has
    // persisted is what the next one restores.
    std::unique_ptr<RunningTimerCubit> makeCubit(const QString &user = kUser)
    {
        return std::make_unique<RunningTimerCubit>(
            m_preferences, m_repository, m_clock, user, m_analytics);
    }

    // Creation waits for the first call because the constructor restores from the store. Tests can
    // therefore seed keys first, and after m_cubit.reset() the next call acts as a fresh sign-in.
    RunningTimerCubit &cubit()
    {
        if (!m_cubit)
            m_cubit = makeCubit();
        return *m_cubit;
    }

    void advance(Duration by) { m_clock.advance(by); }

    // Back to the fixture's start for the next case of a table.
    void resetTimer()
    {
        // The cubit goes first, so that the next cubit() call restores from the emptied store.
        // Crash reports are not cleared and add up over the cases of a table.
        m_cubit.reset();
        for (const QString &key : kTimerKeys)
            test::runTask(m_store.remove(key));
        m_clock.setNow(at(9, 0).instant());
        m_repository.setKits({kit(kKit), kit(kOtherKit)});
        m_events.names.clear();
    }

    std::optional<qint64> storedInt(const QString &key) const { return m_store.intValue(key); }

    std::optional<QString> storedText(const QString &key) const { return m_store.stringValue(key); }

    // Lists the keys of kUser that are present, in the order of kTimerKeys and not in the order of
    // the store.
    QStringList storedTimerKeys() const
    {
        QStringList present;
        for (const QString &key : kTimerKeys) {
            if (m_store.contains(key))
                present.append(key);
        }
        return present;
    }

    // A running timer for kKit with one pause behind it.
    void startPauseResume(Duration first, Duration pause)
    {
        // With 10min and 10min the timer starts at 9:00, pauses at 9:10 and resumes at 9:20 with
        // 10 minutes worked. The pause has already left one record in the work log.
        cubit().startTimer(kKit);
        advance(first);
        test::runTask(cubit().pauseTimer());
        advance(pause);
        cubit().resumeTimer();
    }

    // Declared first so that the zone is set before other members are built and until they are
    // gone; at() depends on it for its local times.
    test::ScopedTimeZone m_zone{"Europe/Berlin"};
    test::FakeClock m_clock;
    test::InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    test::FakeWorkLogRepository m_repository;
    test::RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    std::shared_ptr<RecordingCrashReporter> m_crashes = std::make_shared<RecordingCrashReporter>();
    std::shared_ptr<CrashReporter> m_previousReporter;
    // Declared last and so destroyed first, while the preferences, repository, clock and analytics
    // it was given still exist.
    std::unique_ptr<RunningTimerCubit> m_cubit;
};

TEST_F(RunningTimerCubitTest, RestoresByAge)
{
    const LocalDateTime started = at(8, 0);
    // Serves as the pause time in the first two cases and as the resume time in the running one.
    const LocalDateTime paused = at(9, 0);

    const struct
    {
        const char *name;
        std::optional<qint64> resumedAt;
        std::optional<qint64> pausedAt;
        // Counted from 9:00, so 12h restores at 21:00 the same day. The limit itself still belongs
        // to the timer; one microsecond more does not.
        Duration sincePause;
        RunningTimerState expected;
        bool keysKept;
    } cases[] = {
        {"paused exactly 12 hours ago comes back paused",
         std::nullopt,
         paused.millisecondsSinceEpoch(),
         12h,
         RunningTimerPaused{kKit, started, paused, 25min, u"abcdeFGHIJ"_s},
         true},
        {"paused 12 hours and a microsecond ago is cleared",
         std::nullopt,
         paused.millisecondsSinceEpoch(),
         12h + 1us,
         RunningTimerIdle{},
         false},
        {"a running timer comes back at any age",
         paused.millisecondsSinceEpoch(),
         std::nullopt,
         400 * 24h,
         RunningTimerRunning{kKit, started, paused, 25min, u"abcdeFGHIJ"_s},
         true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A store per case keeps leftovers of one restore out of the next.
        test::InMemoryPreferences store;
        DazzSharedPreferences preferences(store, m_clock);
        store.seed(key("running_timer_project_id"), kKit);
        store.seed(key("running_timer_started_at"), qint64(started.millisecondsSinceEpoch()));
        // Stored in milliseconds. The 25 minutes differ on purpose from the hour between start and
        // pause, which shows that the restore takes the worked time from this key and does not
        // work it out from the two moments.
        store.seed(key("running_timer_worked_before"), qint64(25 * 60'000));
        store.seed(key("running_timer_session_id"), u"abcdeFGHIJ"_s);
        if (c.resumedAt)
            store.seed(key("running_timer_resumed_at"), *c.resumedAt);
        if (c.pausedAt)
            store.seed(key("running_timer_paused_at"), *c.pausedAt);
        // Taken before the restore, to show that a kept timer neither gains nor loses a key.
        const QStringList seeded = store.keys();
        // Must come before the cubit is built, because the age is judged during construction.
        m_clock.setNow((paused + c.sincePause).instant());

        RunningTimerCubit restored(preferences, m_repository, m_clock, kUser, m_analytics);

        EXPECT_EQ(restored.state(), c.expected);
        if (c.keysKept) {
            EXPECT_EQ(store.keys(), seeded);
        } else {
            EXPECT_THAT(store.keys(), IsEmpty());
        }
    }
}

TEST_F(RunningTimerCubitTest, EachUserKeepsTheirOwnTimer)
{
    // A starts at 9:00. B then works from 9:10 to 9:15, and A is back at 9:20 with 20 minutes, as
    // signing out does not pause the timer.
    cubit().startTimer(kKit);
    const RunningTimerState timerOfA = cubit().state();
    m_cubit.reset(); // A signs out
    advance(10min);

    {
        auto b = makeCubit(u"user-b"_s);
        EXPECT_EQ(b->state(), RunningTimerState(RunningTimerIdle{}));
        b->startTimer(kOtherKit);
        advance(5min);
        test::runTask(b->stopTimer());
    }
    // Clearing B's preferences must leave A's keys alone.
    test::runTask(m_preferences.clearAccountScopedPrefs(u"user-b"_s));
    EXPECT_EQ(storedText(key("running_timer_project_id")), kKit);

    advance(5min);
    EXPECT_EQ(cubit().state(), timerOfA);
    EXPECT_EQ(workedBy(cubit().state(), now()), 20min);

    // the account deletion of A takes A's timer only
    auto b = makeCubit(u"user-b"_s);
    b->startTimer(kOtherKit);
    test::runTask(m_preferences.clearAccountScopedPrefs(kUser));
    EXPECT_THAT(storedTimerKeys(), IsEmpty());
    // A cubit built anew reads B's timer from the store, so this covers the persisted keys and not
    // just the state in memory.
    EXPECT_EQ(makeCubit(u"user-b"_s)->state(), b->state());
}

TEST_F(RunningTimerCubitTest, TheDeviceWideTimerOfEarlierVersionsGoesToItsOwner)
{
    const LocalDateTime started = at(8, 0);
    // These keys have no user suffix; the owner is named by a key of its own.
    m_store.seed(u"running_timer_user_id"_s, kUser);
    m_store.seed(u"running_timer_project_id"_s, kKit);
    m_store.seed(u"running_timer_started_at"_s, qint64(started.millisecondsSinceEpoch()));
    m_store.seed(u"running_timer_worked_before"_s, qint64(0));

    // Another user signing in first must neither take the timer nor remove it, or the owner would
    // lose it.
    EXPECT_EQ(makeCubit(u"user-b"_s)->state(), RunningTimerState(RunningTimerIdle{}));
    EXPECT_TRUE(m_store.contains(u"running_timer_project_id"_s));

    EXPECT_EQ(cubit().state(),
              RunningTimerState(
                  RunningTimerRunning{kKit, started, std::nullopt, Duration(0), std::nullopt}));
    // Taking over moves the timer: the keys without suffix go and the start time reappears under
    // the owner's key.
    EXPECT_FALSE(m_store.contains(u"running_timer_project_id"_s));
    EXPECT_FALSE(m_store.contains(u"running_timer_user_id"_s));
    EXPECT_EQ(storedInt(key("running_timer_started_at")), started.millisecondsSinceEpoch());
}

TEST_F(RunningTimerCubitTest, RestoreWithoutStartOrKitStaysIdleAndTouchesNothing)
{
    // A kit without a start time cannot be restored. The lone key is not cleaned up either, hence
    // no writes; seeding does not count as one.
    m_store.seed(key("running_timer_project_id"), kKit);
    EXPECT_EQ(cubit().state(), RunningTimerState(RunningTimerIdle{}));
    EXPECT_THAT(m_store.writtenKeys(), IsEmpty());
}

TEST_F(RunningTimerCubitTest, PersistsEveryTransitionInKeyOrder)
{
    cubit().startTimer(kKit);
    // All six keys are touched although three end up present, since removing a key is recorded as
    // a write too. Old values of an earlier timer cannot survive a start this way.
    EXPECT_EQ(m_store.writtenKeys(), kTimerKeys);
    EXPECT_EQ(storedText(key("running_timer_project_id")), kKit);
    EXPECT_EQ(storedInt(key("running_timer_started_at")), at(9, 0).millisecondsSinceEpoch());
    EXPECT_EQ(storedInt(key("running_timer_worked_before")), 0);
    EXPECT_THAT(storedTimerKeys(),
                ElementsAre(key("running_timer_project_id"),
                            key("running_timer_started_at"),
                            key("running_timer_worked_before")));

    advance(10min + 1500us); // sub-millisecond parts are dropped
    test::runTask(cubit().pauseTimer());
    const auto paused = std::get<RunningTimerPaused>(cubit().state());
    EXPECT_EQ(storedInt(key("running_timer_paused_at")),
              (at(9, 10) + 1500us).millisecondsSinceEpoch());
    // Ten minutes are 600'000 ms; the extra 1.5 ms adds 1 after truncation.
    EXPECT_EQ(storedInt(key("running_timer_worked_before")), 600'001);
    EXPECT_EQ(storedText(key("running_timer_session_id")), paused.sessionId);
    EXPECT_FALSE(m_store.contains(key("running_timer_resumed_at")));

    advance(5min);
    cubit().resumeTimer();
    EXPECT_EQ(storedInt(key("running_timer_resumed_at")), now().millisecondsSinceEpoch());
    EXPECT_FALSE(m_store.contains(key("running_timer_paused_at")));

    // Leaves just the stop's own writes for the comparison below.
    m_store.clearWrittenKeys();
    advance(5min);
    test::runTask(cubit().stopTimer());
    EXPECT_EQ(m_store.writtenKeys(), kTimerKeys);
    EXPECT_THAT(storedTimerKeys(), IsEmpty());
}

TEST_F(RunningTimerCubitTest, ARestartBringsBackTheSameTimer)
{
    startPauseResume(20min, 5min);
    advance(7min);
    const RunningTimerState before = cubit().state();

    const auto restarted = makeCubit();

    EXPECT_EQ(restarted->state(), before);
    // 20 minutes before the pause and 7 after it; the 5 minutes of pause do not count.
    EXPECT_EQ(workedBy(restarted->state(), now()), 27min);
}

TEST_F(RunningTimerCubitTest, FirstStretchUnderASecondWritesNothingThenNextPauseWritesAll)
{
    cubit().startTimer(kKit);
    // One millisecond short of a second, so the pause saves no record and hands out no session id.
    // The time itself is not lost: it stays in the timer's worked time.
    advance(999ms);
    test::runTask(cubit().pauseTimer());
    EXPECT_THAT(m_repository.writes(), IsEmpty());
    EXPECT_EQ(std::get<RunningTimerPaused>(cubit().state()).sessionId, std::nullopt);

    advance(1min);
    cubit().resumeTimer();
    advance(10min);
    test::runTask(cubit().pauseTimer());

    const auto paused = std::get<RunningTimerPaused>(cubit().state());
    ASSERT_TRUE(paused.sessionId);
    // The record reaches back to the very first start at 9:00, and its active time includes the
    // 999 ms that were not written before.
    EXPECT_THAT(m_repository.workLogOf(kKit),
                ElementsAre(WorkLogRecord(*paused.sessionId, at(9, 0), now(), 10min + 999ms)));
    EXPECT_EQ(paused.worked, 10min + 999ms);
}

TEST_F(RunningTimerCubitTest, StopWritesTheSessionAsOneRecord)
{
    // The "?" stands in for the session id, which is generated anew each time. In the last case
    // the stretch began at 9:20, so an end of 9:00 is moved up to 9:20 and the 10 minutes worked
    // before the pause remain.
    const struct
    {
        const char *name;
        bool resumed;
        std::optional<LocalDateTime> start;
        std::optional<LocalDateTime> end;
        std::optional<WorkLogRecord> expected; // the id is checked apart
    } cases[] = {
        {"first stretch: no active duration, from the stretch start",
         false,
         std::nullopt,
         std::nullopt,
         WorkLogRecord(u"?"_s, at(9, 0), at(9, 30))},
        {"first stretch with a corrected start",
         false,
         at(9, 10),
         at(9, 25),
         WorkLogRecord(u"?"_s, at(9, 10), at(9, 25))},
        {"first stretch ending before it began: nothing",
         false,
         std::nullopt,
         at(8, 0),
         std::nullopt},
        {"later stretch: whole session with the active time",
         true,
         std::nullopt,
         std::nullopt,
         WorkLogRecord(u"?"_s, at(9, 0), at(9, 40), 30min)},
        {"later stretch ending before it began ends at its start with the earlier work",
         true,
         std::nullopt,
         at(9, 0),
         WorkLogRecord(u"?"_s, at(9, 0), at(9, 20), 10min)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetTimer();
        if (c.resumed) {
            startPauseResume(10min, 10min);
            advance(20min);
        } else {
            cubit().startTimer(kKit);
            advance(30min);
        }
        // Copied before the stop. For resumed cases it holds the pause's record, whose id the
        // final record must reuse.
        const auto paused = m_repository.workLogOf(kKit);

        const auto record = test::runTask(cubit().stopTimer(c.start, c.end));

        EXPECT_EQ(cubit().state(), RunningTimerState(RunningTimerIdle{}));
        ASSERT_EQ(record.has_value(), c.expected.has_value());
        if (!record)
            continue;
        // Puts the placeholder id into the actual record so that the remaining fields can be
        // compared at once.
        EXPECT_EQ(record->copyWith({.recordId = u"?"_s}), *c.expected);
        EXPECT_EQ(record->recordId().size(), 10);
        // Exactly one record, so the stop must not add a second one beside that of the pause.
        EXPECT_THAT(m_repository.workLogOf(kKit), ElementsAre(*record));
        if (c.resumed) { // the stop replaced the pause's record
            EXPECT_EQ(paused.first().recordId(), record->recordId());
        }
        EXPECT_EQ(m_events.names.last(), u"time_track_timer_stopped"_s);
    }
}

TEST_F(RunningTimerCubitTest, PauseAndResumeAreMovedUpToTheirLowerBound)
{
    startPauseResume(10min, 10min);
    const LocalDateTime stretchStart = now();
    advance(5min);
    // 8:00 lies before the stretch that began at 9:20, so the pause is set to 9:20. The stretch
    // then adds nothing and the worked time stays at 10 minutes.
    test::runTask(cubit().pauseTimer(at(8, 0)));
    const auto paused = std::get<RunningTimerPaused>(cubit().state());
    EXPECT_EQ(paused.pausedAt, stretchStart);
    EXPECT_EQ(paused.worked, 10min);

    // For a resume the lower bound is the moment of the pause, again 9:20.
    cubit().resumeTimer(at(8, 0));
    EXPECT_EQ(std::get<RunningTimerRunning>(cubit().state()).resumedAt, stretchStart);
}

TEST_F(RunningTimerCubitTest, ResumeAfterTwelveHoursStartsAFreshSession)
{
    // The same limit as on restore. After exactly 12 hours the session goes on with its start,
    // worked time and id; a microsecond later the timer starts from zero with no id.
    for (const Duration pause : {Duration(12h), 12h + 1us}) {
        SCOPED_TRACE(durationToString(pause).toStdString());
        resetTimer();
        cubit().startTimer(kKit);
        advance(10min);
        test::runTask(cubit().pauseTimer());
        const auto paused = std::get<RunningTimerPaused>(cubit().state());
        advance(pause);

        cubit().resumeTimer();

        const auto running = std::get<RunningTimerRunning>(cubit().state());
        if (pause == Duration(12h)) {
            EXPECT_EQ(running,
                      (RunningTimerRunning{kKit, at(9, 0), now(), 10min, paused.sessionId}));
        } else {
            EXPECT_EQ(running,
                      (RunningTimerRunning{kKit, now(), std::nullopt, Duration(0), std::nullopt}));
        }
    }
}

TEST_F(RunningTimerCubitTest, StartReplacesAPausedTimerButNotARunningOne)
{
    cubit().startTimer(kKit);
    advance(10min);
    test::runTask(cubit().pauseTimer());
    const auto writes = m_repository.writes();

    cubit().startTimer(kOtherKit);
    EXPECT_EQ(cubit().state(),
              RunningTimerState(
                  RunningTimerRunning{kOtherKit, now(), std::nullopt, Duration(0), std::nullopt}));
    // Replacing a paused timer needs no write, because the pause has already saved its work.
    EXPECT_EQ(m_repository.writes(), writes);
    EXPECT_EQ(m_repository.workLogOf(kKit).size(), 1);

    // A start during a running timer is ignored altogether, so not even an event may be added.
    const int events = static_cast<int>(m_events.names.size());
    advance(1min);
    cubit().startTimer(kKit);
    EXPECT_EQ(std::get<RunningTimerRunning>(cubit().state()).projectId, kOtherKit);
    EXPECT_EQ(m_events.names.size(), events);
}

TEST_F(RunningTimerCubitTest, UndoStopPutsTimerAndWorkLogBack)
{
    const struct
    {
        const char *name;
        bool resumed;
        bool pausedAtStop;
        // Kinds of repository writes the undo should make. A resumed session had a record before
        // the stop, which is added back over the stopped one; a first stretch had none, so the new
        // record is removed. Stopping a paused timer changed nothing in the log.
        QStringList undoWrites;
    } cases[] = {
        {"stop of a resumed session puts the last pause's record back", true, false, {u"add"_s}},
        {"stop in the first stretch removes the stopped record", false, false, {u"remove"_s}},
        {"stop of a paused timer writes nothing", false, true, {}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetTimer();
        if (c.resumed) {
            startPauseResume(10min, 10min);
        } else {
            cubit().startTimer(kKit);
        }
        advance(15min);
        if (c.pausedAtStop)
            test::runTask(cubit().pauseTimer());
        const RunningTimerState before = cubit().state();
        // Has to be read before the stop, which overwrites this record and clears the timer.
        const auto saved = cubit().savedSession();
        const auto logBefore = m_repository.workLogOf(kKit);

        const auto stopped = test::runTask(cubit().stopTimer());
        // Marks where the undo's writes begin, as the list also holds those of the pause and the
        // stop.
        const auto writesBeforeUndo = m_repository.writes().size();
        // The state holds fixed moments and no running count, so time passing before the undo must
        // not alter it.
        advance(2min);
        test::runTask(cubit().undoStop(before, saved, stopped));

        EXPECT_EQ(cubit().state(), before);
        EXPECT_EQ(m_repository.workLogOf(kKit), logBefore);
        QStringList undoWrites;
        for (auto i = writesBeforeUndo; i < m_repository.writes().size(); ++i)
            undoWrites.append(m_repository.writes()[i].kind);
        EXPECT_EQ(undoWrites, c.undoWrites);
    }
}

TEST_F(RunningTimerCubitTest, DiscardRemovesTheSessionAndUndoBringsItBackPaused)
{
    startPauseResume(10min, 5min);
    advance(20min);
    const auto recordId = std::get<RunningTimerRunning>(cubit().state()).sessionId;

    const auto discard = test::runTask(cubit().discardTimer());

    ASSERT_TRUE(discard);
    EXPECT_EQ(cubit().state(), RunningTimerState(RunningTimerIdle{}));
    EXPECT_THAT(m_repository.workLogOf(kKit), IsEmpty());
    // Paused at 9:35 with 10 minutes from before the pause and 20 after it. The second stretch had
    // not been saved yet, but the discard carries it along.
    EXPECT_EQ(discard->timer, (RunningTimerPaused{kKit, at(9, 0), now(), 30min, recordId}));
    ASSERT_TRUE(discard->session);
    EXPECT_EQ(*discard->session, WorkLogRecord(*recordId, at(9, 0), now(), 30min));

    // The hour between discard and undo does not count as work; the timer returns paused at 9:35.
    advance(1h);
    test::runTask(cubit().undoDiscard(*discard));
    EXPECT_EQ(cubit().state(), RunningTimerState(discard->timer));
    EXPECT_THAT(m_repository.workLogOf(kKit), ElementsAre(*discard->session));
}

TEST_F(RunningTimerCubitTest, UndoAndRestoreDoNothingWhileATimerExists)
{
    cubit().startTimer(kKit);
    advance(10min);
    const RunningTimerState running = cubit().state();
    const auto discard = test::runTask(cubit().discardTimer());
    // The three calls below must leave this number unchanged, since writing an old session back
    // without its timer would leave the log and the state out of step.
    const auto stoppedBefore = m_repository.writes().size();
    cubit().startTimer(kOtherKit);
    const RunningTimerState other = cubit().state();

    test::runTask(cubit().undoDiscard(*discard));
    test::runTask(cubit().undoStop(running, std::nullopt, discard->session));
    cubit().restoreTimer(running);

    EXPECT_EQ(cubit().state(), other);
    EXPECT_EQ(m_repository.writes().size(), stoppedBefore);
}

TEST_F(RunningTimerCubitTest, FailedStopWriteLeavesTheTimerAsItWasAndReachesTheCaller)
{
    startPauseResume(10min, 5min);
    advance(20min);
    const RunningTimerState before = cubit().state();
    const auto logBefore = m_repository.workLogOf(kKit);
    m_repository.setFailWrites(true);

    EXPECT_THROW(test::runTask(cubit().stopTimer()), Error);

    // State, stored keys and work log all have to match the time before the stop, so that a retry
    // finds the whole session.
    EXPECT_EQ(cubit().state(), before);
    EXPECT_EQ(storedText(key("running_timer_project_id")), kKit);
    EXPECT_TRUE(m_store.contains(key("running_timer_resumed_at")));
    EXPECT_EQ(m_repository.workLogOf(kKit), logBefore);
    EXPECT_EQ(m_crashes->reports.size(), 1);
    EXPECT_NE(m_events.names.last(), u"time_track_timer_stopped"_s);

    m_repository.setFailWrites(false);
    // No time has passed since the failed attempt, so the retry saves the same 10 + 20 minutes.
    const auto record = test::runTask(cubit().stopTimer());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->duration(), 30min);
}

TEST_F(RunningTimerCubitTest, FailedStopWriteKeepsATimerStartedMeanwhile)
{
    cubit().startTimer(kKit);
    advance(10min);
    // Holds the stop at its write so that another start can come in before the outcome is known.
    m_repository.holdWrites();
    auto stop = cubit().stopTimer();
    cubit().startTimer(kOtherKit);
    const RunningTimerState started = cubit().state();

    m_repository.release(/*fail=*/true);

    EXPECT_THROW(test::runTask(std::move(stop)), Error);
    // The failure may put the old timer back only if nothing has taken its place.
    EXPECT_EQ(cubit().state(), started);
}

TEST_F(RunningTimerCubitTest, FailedPauseWriteKeepsTheTimerRunning)
{
    startPauseResume(10min, 5min);
    advance(20min);
    const RunningTimerState before = cubit().state();
    m_repository.setFailWrites(true);

    EXPECT_THROW(test::runTask(cubit().pauseTimer()), Error);

    // A failed pause returns to running, in the store as well: the resume time is kept and no
    // pause time is left behind, so a restart would also find the timer running.
    EXPECT_EQ(cubit().state(), before);
    EXPECT_TRUE(m_store.contains(key("running_timer_resumed_at")));
    EXPECT_FALSE(m_store.contains(key("running_timer_paused_at")));
    EXPECT_EQ(m_crashes->reports.size(), 1);

    // the whole session is still there to be saved
    m_repository.setFailWrites(false);
    const auto record = test::runTask(cubit().stopTimer());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->duration(), 30min);
    // A single record with the full 30 minutes shows that the failed pause neither lost time nor
    // left a second entry.
    EXPECT_EQ(m_repository.workLogOf(kKit), QList<WorkLogRecord>{*record});
}

TEST_F(RunningTimerCubitTest, FailedPauseWriteKeepsWhatCameMeanwhile)
{
    cubit().startTimer(kKit);
    advance(10min);
    m_repository.holdWrites();
    auto pause = cubit().pauseTimer();
    cubit().startTimer(kOtherKit);
    const RunningTimerState started = cubit().state();

    m_repository.release(/*fail=*/true);

    EXPECT_THROW(test::runTask(std::move(pause)), Error);
    // As with a failed stop, the rollback must not overwrite the state reached in the meantime.
    EXPECT_EQ(cubit().state(), started);
}

TEST_F(RunningTimerCubitTest, PauseForAKitThatIsGoneStaysPaused)
{
    cubit().startTimer(kKit);
    advance(10min);
    m_repository.setKits({});

    // A missing kit is not treated as a failed write: the pause stands, nothing is thrown and no
    // crash is reported.
    test::runTask(cubit().pauseTimer());

    EXPECT_TRUE(std::holds_alternative<RunningTimerPaused>(cubit().state()));
    EXPECT_THAT(m_crashes->reports, IsEmpty());
}

TEST_F(RunningTimerCubitTest, StopForAKitThatIsGoneReportsNotSaved)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        resetTimer();
        cubit().startTimer(kKit);
        advance(10min);
        if (paused)
            test::runTask(cubit().pauseTimer());
        // Taken away after the optional pause, so in the paused round the work had been saved to a
        // kit that no longer exists.
        m_repository.setKits({});
        m_events.names.clear();

        // The caller learns that nothing was saved, yet the timer is cleared, unlike after a
        // failed write, where it stays for a retry.
        EXPECT_THROW(test::runTask(cubit().stopTimer()), ProjectNotFoundError);

        EXPECT_EQ(cubit().state(), RunningTimerState(RunningTimerIdle{}));
        EXPECT_THAT(m_events.names, IsEmpty());
        EXPECT_THAT(m_crashes->reports, IsEmpty());
    }
}

TEST_F(RunningTimerCubitTest, TimerSentEventsInOrder)
{
    cubit().startTimer(kKit);
    advance(2min);
    test::runTask(cubit().pauseTimer());
    cubit().resumeTimer();
    advance(3min);
    test::runTask(cubit().stopTimer());
    cubit().startTimer(kKit);
    // Discarding right after the start, with no time worked, still sends its event.
    test::runTask(cubit().discardTimer());
    EXPECT_THAT(m_events.names,
                ElementsAre(u"time_track_timer_started"_s,
                            u"time_track_timer_paused"_s,
                            u"time_track_timer_resumed"_s,
                            u"time_track_timer_stopped"_s,
                            u"time_track_timer_started"_s,
                            u"time_track_timer_discarded"_s));
}

TEST_F(RunningTimerCubitTest, DerivedTimesCountTheWholeSession)
{
    startPauseResume(10min, 5min);
    advance(7min);
    const RunningTimerState running = cubit().state();
    // At 9:22 the timer has 17 minutes, so it counts from 9:05: the start at 9:00 shifted by the 5
    // minutes of pause.
    EXPECT_EQ(countingFrom(running), now() - 17min);
    EXPECT_EQ(workedBy(running, now()), 17min);
    // before the stretch began nothing is unsaved
    EXPECT_EQ(std::get<RunningTimerRunning>(running).unsavedBy(at(8, 0)), Duration(0));

    test::runTask(cubit().pauseTimer());
    EXPECT_EQ(countingFrom(cubit().state()), now() - 17min);
    // A paused timer gives the same worked time for a later moment.
    EXPECT_EQ(workedBy(cubit().state(), now() + 1h), 17min);
    EXPECT_EQ(countingFrom(RunningTimerIdle{}), std::nullopt);
}

TEST(RunningTimerSessionIdTest, IsTenAsciiLetters)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = RunningTimerCubit::newSessionId();
        ASSERT_EQ(id.size(), 10);
        for (const QChar c : id)
            ASSERT_TRUE((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) << id.toStdString();
        seen.insert(id);
    }
    // Ten places with 52 letters allow about 1.4e17 ids, so with evenly random letters a repeat
    // among 200 is practically ruled out.
    EXPECT_EQ(seen.size(), 200);
}

} // namespace
