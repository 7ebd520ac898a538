#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "models/date_time.h"

namespace dazz {

// No timer.
struct RunningTimerIdle
{
    bool operator==(const RunningTimerIdle &) const = default;
};

// A timer counting for one kit. `resumedAt` is absent during the session's first stretch;
// `sessionId` is the work-log record id once a pause has written the session.
struct RunningTimerRunning
{
    QString projectId;
    LocalDateTime startedAt;
    std::optional<LocalDateTime> resumedAt;
    Duration workedBefore{0};
    std::optional<QString> sessionId;

    // When the current stretch began.
    LocalDateTime stretchStart() const { return resumedAt.value_or(startedAt); }

    // The part of the session not yet in the work log: `at` minus the stretch start, never
    // negative.
    Duration unsavedBy(const LocalDateTime &at) const;

    Duration workedBy(const LocalDateTime &at) const { return workedBefore + unsavedBy(at); }

    LocalDateTime countingFrom() const { return stretchStart() - workedBefore; }

    bool operator==(const RunningTimerRunning &) const = default;
};

// A timer stopped for a while. `worked` is the session's whole work up to the pause;
// `sessionId` names the record the pause wrote (absent when nothing was written).
struct RunningTimerPaused
{
    QString projectId;
    LocalDateTime startedAt;
    LocalDateTime pausedAt;
    Duration worked{0};
    std::optional<QString> sessionId;

    LocalDateTime countingFrom() const { return pausedAt - worked; }

    bool operator==(const RunningTimerPaused &) const = default;
};

// The application's one timer. Immutable value.
using RunningTimerState = std::variant<RunningTimerIdle, RunningTimerRunning, RunningTimerPaused>;

// The instant a stopwatch counts from so that it shows the session's whole work; absent when
// idle.
std::optional<LocalDateTime> countingFrom(const RunningTimerState &state);
// The session's work at `at`; zero when idle.
Duration workedBy(const RunningTimerState &state, const LocalDateTime &at);
// The timed kit, absent when idle.
std::optional<QString> timedProjectId(const RunningTimerState &state);

// For logs and test output.
QString toString(const RunningTimerState &state);

} // namespace dazz
