/*
 * Drives one work timer through idle, running and paused, and turns its sessions into work-log
 * records. Changes go through set(), which stores the state and then publishes it; only the
 * restore at construction publishes directly. Pausing or stopping a running timer builds a record
 * with sessionOf() and changes the state before waiting for the repository. After a failed write
 * the old timer is put back only if nothing else has changed the state meanwhile. The session id
 * ties the stretches of one session to a single record, and the undo operations rely on it too.
 */
#include "blocs/running_timer_cubit.h"

#include <algorithm>
#include <array>

#include <QRandomGenerator>

#include "repos/projects_repository.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

// a paused timer older than this is not brought back (at start-up) or resumed (it restarts)
constexpr Duration kPauseLimit = 12h;
// shorter sessions are not worth a record
constexpr Duration kShortestRecord = 1s;

std::int64_t toMillis(const LocalDateTime &at)
{
    return at.millisecondsSinceEpoch();
}

std::int64_t toMillis(Duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

qint64 wholeMinutes(const WorkLogRecord &record)
{
    return std::chrono::duration_cast<std::chrono::minutes>(record.duration()).count();
}

// What the keys hold for a state; absent values remove their key.
struct StoredTimer
{
    std::optional<QString> projectId;
    std::optional<qint64> startedAt;
    std::optional<qint64> resumedAt;
    std::optional<qint64> pausedAt;
    std::optional<qint64> workedBefore;
    std::optional<QString> sessionId;
};

// The pause time is filled only for a paused timer, which is how restoreTimerState() tells the two
// apart. The worked-before value holds the time before the current stretch when running and the
// whole time worked when paused. Idle yields no values at all, which clears the keys.
StoredTimer storedFormOf(const RunningTimerState &state)
{
    if (const auto *running = std::get_if<RunningTimerRunning>(&state)) {
        return {running->projectId,
                toMillis(running->startedAt),
                running->resumedAt ? std::optional<qint64>(toMillis(*running->resumedAt))
                                   : std::nullopt,
                std::nullopt,
                toMillis(running->workedBefore),
                running->sessionId};
    }
    if (const auto *paused = std::get_if<RunningTimerPaused>(&state)) {
        return {paused->projectId,
                toMillis(paused->startedAt),
                std::nullopt,
                toMillis(paused->pausedAt),
                toMillis(paused->worked),
                paused->sessionId};
    }
    return {};
}

} // namespace

RunningTimerCubit::RunningTimerCubit(DazzSharedPreferences &preferences,
                                     ProjectsRepository &repository,
                                     const Clock &clock,
                                     QString userId,
                                     AnalyticsManager &analytics)
    : StateHolder(RunningTimerIdle{})
    , m_preferences(preferences)
    , m_repository(repository)
    , m_clock(clock)
    , m_userId(std::move(userId))
    , m_analytics(analytics)
{
    restoreTimerState();
}

LocalDateTime RunningTimerCubit::now() const
{
    return LocalDateTime::now(m_clock);
}

void RunningTimerCubit::set(RunningTimerState next)
{
    // Storing comes first because emit() takes `next` by move and leaves nothing dependable to
    // store.
    persist(next);
    emit(std::move(next));
}

void RunningTimerCubit::persist(const RunningTimerState &state)
{
    // All six values are written each time, absent ones included, so that a leftover such as the
    // pause time does not survive a resume and bring the timer back as paused.
    const StoredTimer stored = storedFormOf(state);
    const auto write = [](QCoro::Task<> task, const QString &key) {
        fireAndForget(std::move(task), u"store timer key "_s + key);
    };
    auto &prefs = m_preferences;
    write(prefs.setRunningTimerProjectId(m_userId, stored.projectId), u"project id"_s);
    write(prefs.setRunningTimerStartedAt(m_userId, stored.startedAt), u"started at"_s);
    write(prefs.setRunningTimerResumedAt(m_userId, stored.resumedAt), u"resumed at"_s);
    write(prefs.setRunningTimerPausedAt(m_userId, stored.pausedAt), u"paused at"_s);
    write(prefs.setRunningTimerWorkedBeforeMillis(m_userId, stored.workedBefore),
          u"worked before"_s);
    write(prefs.setRunningTimerSessionId(m_userId, stored.sessionId), u"session id"_s);
}

void RunningTimerCubit::restoreTimerState()
{
    // the store changes its memory at once, so the moved keys can be read right away
    fireAndForget(m_preferences.adoptSharedRunningTimer(m_userId),
                  u"move the device-wide timer to its owner"_s);
    const auto projectId = m_preferences.runningTimerProjectId(m_userId);
    const auto startedAt = m_preferences.runningTimerStartedAt(m_userId);
    // Kit and start time are the least a timer needs; without both the cubit stays idle.
    if (!projectId || !startedAt)
        return;
    const Duration worked(m_preferences.runningTimerWorkedBeforeMillis(m_userId).value_or(0)
                          * 1000);
    const auto sessionId = m_preferences.runningTimerSessionId(m_userId);
    const auto pausedAt = m_preferences.runningTimerPausedAt(m_userId);
    const auto resumedAt = m_preferences.runningTimerResumedAt(m_userId);
    try {
        const LocalDateTime started = LocalDateTime::fromMillisecondsSinceEpoch(*startedAt);
        if (!pausedAt) {
            // Published without set(), since the keys already hold this state. A running timer has
            // no age limit, unlike a paused one.
            emit(RunningTimerRunning{
                *projectId,
                started,
                resumedAt ? std::optional(LocalDateTime::fromMillisecondsSinceEpoch(*resumedAt))
                          : std::nullopt,
                worked,
                sessionId});
            return;
        }
        const LocalDateTime paused = LocalDateTime::fromMillisecondsSinceEpoch(*pausedAt);
        // Exactly 12 hours still counts. A timer paused at 20:00 is back at 07:59 the next
        // morning, but at 08:01 it falls through to the clearing below.
        if (now() - paused <= kPauseLimit) {
            emit(RunningTimerPaused{*projectId, started, paused, worked, sessionId});
            return;
        }
    } catch (const DateRangeError &e) {
        logger().warning(u"running timer: stored times unreadable, timer cleared: "_s
                         + e.toString());
    }
    // Reached for a pause that is too old and for unreadable times. The keys are cleared so the
    // next start does not meet the same values; the state is still the initial idle.
    persist(RunningTimerIdle{});
}

QString RunningTimerCubit::newSessionId()
{
    constexpr int kLength = 10;
    QRandomGenerator *random = QRandomGenerator::global();
    // The bound is exclusive, so this is 0 to 10. With 3, places 0 to 2 get lower-case letters and
    // 3 to 9 upper-case ones, until the shuffle mixes them.
    const int lowerCount = static_cast<int>(random->bounded(kLength + 1));
    std::array<QChar, kLength> letters{};
    for (int i = 0; i < kLength; ++i) {
        const char16_t base = i < lowerCount ? u'a' : u'A';
        letters[static_cast<std::size_t>(i)] =
            QChar(static_cast<char16_t>(base + random->bounded(26)));
    }
    // Fisher-Yates, so the lower-case letters are not all in front
    for (int i = kLength - 1; i > 0; --i) {
        // `i + 1` lets a letter stay where it is; without that choice some orders could not come
        // up.
        const int j = static_cast<int>(random->bounded(i + 1));
        std::swap(letters[static_cast<std::size_t>(i)], letters[static_cast<std::size_t>(j)]);
    }
    return QString(letters.data(), kLength);
}

std::optional<WorkLogRecord> RunningTimerCubit::sessionOf(const RunningTimerRunning &timer,
                                                          const LocalDateTime &end,
                                                          std::optional<LocalDateTime> start)
{
    // A given `start` replaces only the beginning of the current stretch; time from earlier
    // stretches is added separately below.
    const LocalDateTime stretchStart = start.value_or(timer.stretchStart());
    const Duration span = end - stretchStart;
    // A session that already has an id keeps it, so its record stays the same one across pauses. A
    // new id is drawn only for a session without one.
    const auto recordId = [&] { return timer.sessionId.value_or(newSessionId()); };
    // A first stretch has no pauses to leave out, so start and end say it all. An end before the
    // start gives a negative span and thus no record.
    if (!timer.resumedAt) {
        if (span < kShortestRecord)
            return std::nullopt;
        return WorkLogRecord(recordId(), stretchStart, end);
    }
    // A negative span adds nothing but does not eat into earlier work. Started at 10:00, 20
    // minutes worked, resumed at 11:00 and ended at 11:15: the span is 15 minutes and the total
    // 35, in a record from 10:00 to 11:15.
    const Duration total = timer.workedBefore + std::max(span, Duration(0));
    if (total < kShortestRecord)
        return std::nullopt;
    // the record spans the whole session; the active duration leaves the pauses out
    return WorkLogRecord(
        recordId(), timer.startedAt, span < Duration(0) ? stretchStart : end, total);
}

RunningTimerPaused RunningTimerCubit::pausedAt(const RunningTimerRunning &timer,
                                               const LocalDateTime &at,
                                               const std::optional<WorkLogRecord> &record)
{
    // Taking over the record's id lets savedSessionOf() find the session later and a resumed
    // stretch write under the same id. When no record was made, the timer keeps the id it had, if
    // any.
    return RunningTimerPaused{timer.projectId,
                              timer.startedAt,
                              at,
                              timer.workedBy(at),
                              record ? std::optional(record->recordId()) : timer.sessionId};
}

std::optional<WorkLogRecord>
RunningTimerCubit::savedSessionOf(const QString &projectId,
                                  const std::optional<QString> &sessionId) const
{
    if (!sessionId)
        return std::nullopt;
    const auto project = m_repository.projectByDocumentId(projectId);
    if (!project)
        return std::nullopt;
    // Looked up in the repository on each call, so the answer follows the kit's current work log
    // and not a copy kept by the timer.
    const auto &log = project->workLogRecords();
    const auto found = std::find_if(log.begin(), log.end(), [&](const WorkLogRecord &record) {
        return record.recordId() == *sessionId;
    });
    return found == log.end() ? std::nullopt : std::optional(*found);
}

std::optional<WorkLogRecord> RunningTimerCubit::savedSession() const
{
    if (const auto *running = std::get_if<RunningTimerRunning>(&state()))
        return savedSessionOf(running->projectId, running->sessionId);
    if (const auto *paused = std::get_if<RunningTimerPaused>(&state()))
        return savedSessionOf(paused->projectId, paused->sessionId);
    return std::nullopt;
}

void RunningTimerCubit::startTimer(QString projectId)
{
    if (std::holds_alternative<RunningTimerRunning>(state()))
        return;
    set(RunningTimerRunning{std::move(projectId), now(), std::nullopt, Duration(0), std::nullopt});
    m_analytics.timeTrackTimerStarted();
}

QCoro::Task<> RunningTimerCubit::pauseTimer(std::optional<LocalDateTime> at)
{
    const auto *current = std::get_if<RunningTimerRunning>(&state());
    if (!current)
        co_return;
    // Copied because `current` points into the held state, which set() replaces. The copy also
    // serves to put the timer back after a failed write.
    const RunningTimerRunning running = *current;
    // With a stretch start of 11:00, a pause asked for at 10:50 takes place at 11:00, so the
    // stretch never counts as negative.
    const LocalDateTime pauseAt = std::max(at.value_or(now()), running.stretchStart());
    const auto record = sessionOf(running, pauseAt);
    const RunningTimerPaused paused = pausedAt(running, pauseAt, record);
    set(paused);
    m_analytics.timeTrackTimerPaused();
    // Under a second there is nothing to write; the timer stays paused without a record for this
    // session.
    if (!record)
        co_return;
    // The cubit may be destroyed while the write is pending, so members are off limits afterwards
    // unless this still holds.
    const OwnerGuard alive(lifeToken());
    try {
        co_await m_repository.addProjectWorkInterval(running.projectId, *record);
    } catch (const ProjectNotFoundError &) {
        // nothing can hold the session any more; stop and discard still end the timer
        logger().warning(u"running timer: paused for a kit that is gone: "_s + running.projectId);
    } catch (const Error &e) {
        // paused under a session id no work log holds, a stop would save nothing: the timer
        // goes back to running so the work is kept
        logger().error(u"running timer: pause not saved: kit=%1 record=%2: %3"_s.arg(
            running.projectId, record->recordId(), e.toString()));
        crashReporter()->recordError(e.toString(), QString(), u"running timer pause failed"_s);
        // Compared by value with the exact pause set above. If the user has resumed, stopped or
        // started another timer meanwhile, that newer state wins.
        if (alive && state() == RunningTimerState(paused))
            set(running);
        throw;
    }
}

void RunningTimerCubit::resumeTimer(std::optional<LocalDateTime> at)
{
    const auto *current = std::get_if<RunningTimerPaused>(&state());
    if (!current)
        return;
    // Copied before set() replaces the state that `current` points into.
    const RunningTimerPaused paused = *current;
    const LocalDateTime resumeAt = std::max(at.value_or(now()), paused.pausedAt);
    // Exactly 12 hours still continues the session, matching the limit at start-up. Beyond it a
    // new session begins at the resume time with no worked time and no id, so the record of the
    // old one is left as it is.
    if (resumeAt - paused.pausedAt > kPauseLimit) {
        set(RunningTimerRunning{
            paused.projectId, resumeAt, std::nullopt, Duration(0), std::nullopt});
    } else {
        set(RunningTimerRunning{
            paused.projectId, paused.startedAt, resumeAt, paused.worked, paused.sessionId});
    }
    m_analytics.timeTrackTimerResumed();
}

QCoro::Task<std::optional<WorkLogRecord>>
RunningTimerCubit::stopTimer(std::optional<LocalDateTime> start, std::optional<LocalDateTime> end)
{
    // The pause has already written the session, so stopping a paused timer writes nothing: it
    // only looks the record up. `start` and `end` have no effect here.
    if (const auto *current = std::get_if<RunningTimerPaused>(&state())) {
        const RunningTimerPaused paused = *current;
        const bool kitKnown = m_repository.projectByDocumentId(paused.projectId).has_value();
        const auto saved = savedSessionOf(paused.projectId, paused.sessionId);
        set(RunningTimerIdle{});
        // Checked after the timer went idle, so a timer for a missing kit can be ended and does
        // not throw again at the next stop.
        if (!kitKnown) {
            logger().warning(u"running timer: stopped for a kit that is gone: "_s
                             + paused.projectId);
            throw ProjectNotFoundError(paused.projectId);
        }
        // A session paused within its first second has no record; the stop then returns nothing
        // and is not counted.
        if (saved)
            m_analytics.timeTrackTimerStopped(wholeMinutes(*saved));
        co_return saved;
    }
    const auto *current = std::get_if<RunningTimerRunning>(&state());
    if (!current)
        co_return std::nullopt;
    const RunningTimerRunning running = *current;
    set(RunningTimerIdle{});
    // Built from the copy, as the state is idle by now. Without a record the timer simply ends.
    const auto record = sessionOf(running, end.value_or(now()), start);
    if (!record)
        co_return std::nullopt;

    const OwnerGuard alive(lifeToken());
    try {
        co_await m_repository.addProjectWorkInterval(running.projectId, *record);
    } catch (const ProjectNotFoundError &) {
        // nothing can hold the session any more; the caller says it was not saved
        logger().warning(u"running timer: stopped for a kit that is gone: "_s + running.projectId);
        throw;
    } catch (const Error &e) {
        // the session must not vanish: the timer comes back and the user may stop again
        logger().error(u"running timer: session not saved: kit=%1 record=%2: %3"_s.arg(
            running.projectId, record->recordId(), e.toString()));
        crashReporter()->recordError(e.toString(), QString(), u"running timer stop failed"_s);
        // Only an idle state is overwritten, so a timer started during the write is not lost to
        // the old one.
        if (alive && std::holds_alternative<RunningTimerIdle>(state()))
            set(running);
        throw;
    }
    // The record is a local and is returned either way, but the analytics manager is reached
    // through a member and needs a living cubit.
    if (alive)
        m_analytics.timeTrackTimerStopped(wholeMinutes(*record));
    co_return record;
}

QCoro::Task<std::optional<TimerDiscard>> RunningTimerCubit::discardTimer()
{
    std::optional<TimerDiscard> discard;
    std::optional<QString> projectId;
    if (const auto *running = std::get_if<RunningTimerRunning>(&state())) {
        // Held at the stretch start at the earliest, as in pauseTimer(), should the clock have
        // gone back.
        const LocalDateTime at = std::max(now(), running->stretchStart());
        const auto session = sessionOf(*running, at);
        // The running timer is kept in paused form, with the record's id, so an undo brings back a
        // timer that matches the session it writes.
        discard = TimerDiscard{session, pausedAt(*running, at, session)};
    } else if (const auto *paused = std::get_if<RunningTimerPaused>(&state())) {
        discard = TimerDiscard{savedSessionOf(paused->projectId, paused->sessionId), *paused};
    } else {
        co_return std::nullopt;
    }
    // Must be read before the timer goes idle, because savedSession() works from the current
    // state. It is the record already in the log, which for a running timer may be older than the
    // session kept for the undo.
    const auto saved = savedSession();
    set(RunningTimerIdle{});
    m_analytics.timeTrackTimerDiscarded();
    // A session that was never paused has written nothing yet, so there is nothing to remove.
    if (saved)
        co_await m_repository.removeProjectWorkInterval(discard->timer.projectId,
                                                        saved->recordId());
    co_return discard;
}

QCoro::Task<> RunningTimerCubit::undoDiscard(TimerDiscard discard)
{
    // Another timer may have started since the discard; it is kept and the undo does nothing.
    if (!std::holds_alternative<RunningTimerIdle>(state()))
        co_return;
    set(discard.timer);
    // The timer is back before the write is waited for, and stays back if the write throws.
    if (discard.session)
        co_await m_repository.addProjectWorkInterval(discard.timer.projectId, *discard.session);
}

// `saved` is what the log held before the stop and `stopped` what the stop returned. The arguments
// are taken by value because the coroutine may still need them after its caller has moved on.
QCoro::Task<> RunningTimerCubit::undoStop(RunningTimerState timer,
                                          std::optional<WorkLogRecord> saved,
                                          std::optional<WorkLogRecord> stopped)
{
    const auto projectId = timedProjectId(timer);
    if (!projectId) {
        logger().warning(u"running timer: undo of a stop without a timer, nothing restored"_s);
        co_return;
    }
    if (!std::holds_alternative<RunningTimerIdle>(state())) {
        // another start came first; the undo must not replace it
        logger().warning(u"running timer: undo of a stop while a timer is %1, not restored"_s.arg(
            std::holds_alternative<RunningTimerRunning>(state()) ? u"running"_s : u"paused"_s));
        co_return;
    }
    restoreTimer(timer);
    // If the log held 20 minutes and the stop made it 35, the 20-minute record is written again.
    // If it held nothing, the stopped record is removed. Equal records, as after stopping a paused
    // timer, need no write.
    if (saved && saved != stopped)
        co_await m_repository.addProjectWorkInterval(*projectId, *saved);
    else if (!saved && stopped)
        co_await m_repository.removeProjectWorkInterval(*projectId, stopped->recordId());
}

void RunningTimerCubit::restoreTimer(RunningTimerState timer)
{
    // Checked here as well, since this is also a public entry and must not replace a timer in use.
    if (std::holds_alternative<RunningTimerIdle>(state()))
        set(std::move(timer));
}

} // namespace dazz
