#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "models/date_time.h"
#include "models/project.h"
#include "models/running_timer_state.h"

class QWidget;

namespace dazz {

class Clock;
class ProjectsFlow;
class ProjectsRepository;
class RunningTimerCubit;

// How long a timer message stays.
inline constexpr std::chrono::milliseconds kTimerMessageDuration{6000};

// What the timer commands work with; everything outlives the commands.
struct DesktopTimerServices
{
    RunningTimerCubit *timer = nullptr;
    ProjectsRepository *projects = nullptr;
    ProjectsFlow *flow = nullptr; // null: no View action
    const Clock *clock = nullptr; // null: the system's
};

// The timer as a command found it at the click; every later step of the command works on
// this snapshot. Messages go to the snack-bar host of the screen the command came from, and
// are dropped once that screen's window is gone.
class TimerContext
{
public:
    // None while the timer is idle.
    static std::optional<TimerContext> of(QWidget *from, const DesktopTimerServices &services);

    const RunningTimerState &state() const { return m_state; }

    const QString &projectId() const { return m_projectId; }

    const std::optional<WorkLogRecord> &saved() const { return m_saved; }

    // Stops the timer and reports what was added, with Undo and View. A failed write says
    // the timer keeps running; a deleted kit says the session was not saved.
    QCoro::Task<> save(std::optional<LocalDateTime> start = std::nullopt,
                       std::optional<LocalDateTime> end = std::nullopt);
    // Discards the timer with "Timer discarded" and Undo (it comes back paused).
    QCoro::Task<> discard();
    // Discards a session under a minute; Undo brings the timer back as it was.
    QCoro::Task<> dropShortSitting();

    // Replaces whatever the host shows.
    void showMessage(const QString &text,
                     std::function<void()> undo,
                     std::function<void()> onView = {}) const;

private:
    TimerContext() = default;

    RunningTimerState m_state;
    QString m_projectId;
    std::optional<WorkLogRecord> m_saved;
    DesktopTimerServices m_services;
    QPointer<QWidget> m_messageAnchor;
};

// The stop command: drops a session under a minute, asks about a running stretch over six
// hours in the hours dialog, else saves. Completes when all of it is done.
QCoro::Task<> stopDesktopTimer(QWidget *from, DesktopTimerServices services);
// The discard command, after asking "Discard this timer?".
QCoro::Task<> discardDesktopTimer(QWidget *from, DesktopTimerServices services);
// Pauses the running timer; a failed write says the timer keeps running.
QCoro::Task<> pauseDesktopTimer(QWidget *from, RunningTimerCubit *timer);

} // namespace dazz
