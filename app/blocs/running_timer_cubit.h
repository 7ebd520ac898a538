#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "models/project.h"
#include "models/running_timer_state.h"
#include "services/analytics_manager.h"
#include "utils/state_holder.h"

namespace dazz {

class Clock;
class DazzSharedPreferences;
class ProjectsRepository;

// What a discard took away, for its undo: the session as it stood (absent when under a
// second) and the timer, paused at the discard.
struct TimerDiscard
{
    std::optional<WorkLogRecord> session;
    RunningTimerPaused timer;

    bool operator==(const TimerDiscard &) const = default;
};

// The application's one timer, bound to a kit and kept across restarts in the preferences
// under the signed-in user's id; every pause and stop writes the session into the kit's work
// log under one record id. Signed-in scope (closed when it ends); UI thread only.
// Each operation sets and stores its new state before it waits for a work-log write; the
// writes throw what the repository throws.
class RunningTimerCubit final : public StateHolder<RunningTimerState>
{
public:
    // Restores the timer `userId` left, if any. The preferences and the repository must
    // outlive the cubit.
    RunningTimerCubit(DazzSharedPreferences &preferences,
                      ProjectsRepository &repository,
                      const Clock &clock,
                      QString userId,
                      AnalyticsManager &analytics = AnalyticsManager::instance());

    // Starts a fresh session unless a timer runs; a paused one is replaced.
    void startTimer(QString projectId);
    // `at` defaults to now and is moved up to the stretch start. When the write fails the
    // timer runs on as before (unless it changed meanwhile) and the error is rethrown; a kit
    // that is gone leaves it paused.
    QCoro::Task<> pauseTimer(std::optional<LocalDateTime> at = std::nullopt);
    // `at` defaults to now and is moved up to the pause.
    void resumeTimer(std::optional<LocalDateTime> at = std::nullopt);
    // The stopped session's record, or nothing when there was none to keep. When the write
    // fails the timer is put back as it was and the error is rethrown; a kit that is gone
    // throws ProjectNotFoundError ("not saved") and leaves the timer idle.
    QCoro::Task<std::optional<WorkLogRecord>>
    stopTimer(std::optional<LocalDateTime> start = std::nullopt,
              std::optional<LocalDateTime> end = std::nullopt);
    // Nothing when idle.
    QCoro::Task<std::optional<TimerDiscard>> discardTimer();
    // The undo operations and restoreTimer act only while idle.
    QCoro::Task<> undoDiscard(TimerDiscard discard);
    QCoro::Task<> undoStop(RunningTimerState timer,
                           std::optional<WorkLogRecord> saved,
                           std::optional<WorkLogRecord> stopped);
    void restoreTimer(RunningTimerState timer);

    // The current session's record in the kit's work log.
    std::optional<WorkLogRecord> savedSession() const;

    // Ten random letters, A to Z and a to z.
    static QString newSessionId();

private:
    void set(RunningTimerState next);
    void persist(const RunningTimerState &state);
    void restoreTimerState();
    LocalDateTime now() const;
    std::optional<WorkLogRecord> savedSessionOf(const QString &projectId,
                                                const std::optional<QString> &sessionId) const;
    static std::optional<WorkLogRecord>
    sessionOf(const RunningTimerRunning &timer,
              const LocalDateTime &end,
              std::optional<LocalDateTime> start = std::nullopt);
    static RunningTimerPaused pausedAt(const RunningTimerRunning &timer,
                                       const LocalDateTime &at,
                                       const std::optional<WorkLogRecord> &record);

    DazzSharedPreferences &m_preferences;
    ProjectsRepository &m_repository;
    const Clock &m_clock;
    QString m_userId;
    AnalyticsManager &m_analytics;
};

} // namespace dazz
