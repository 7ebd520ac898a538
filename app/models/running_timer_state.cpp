/*
 * Answers questions about a timer state that is idle, running or paused: which kit it times, since
 * when it counts and how much work it holds. Each free function visits the variant and picks a
 * lambda by the type it holds, without changing the state. The current time is never read here;
 * callers pass it in as an argument.
 */
#include "models/running_timer_state.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// Joins several lambdas into one object whose call operators overload each other, as std::visit
// needs.
template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets the type list be deduced from the braces, since lambda types have no names to write.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : u"none"_s;
}

} // namespace

Duration RunningTimerRunning::unsavedBy(const LocalDateTime &at) const
{
    // A moment before the stretch began, as after the clock was set back, gives 0 and not a
    // negative time. A stretch from 10:00 gives 5 minutes at 10:05 and 0 at 9:58.
    return std::max(at - stretchStart(), Duration(0));
}

std::optional<LocalDateTime> countingFrom(const RunningTimerState &state)
{
    // Idle matches its own lambda exactly, which wins over the generic one that serves running and
    // paused.
    return std::visit(
        Overloaded{
            [](const RunningTimerIdle &) -> std::optional<LocalDateTime> { return std::nullopt; },
            [](const auto &timer) -> std::optional<LocalDateTime> { return timer.countingFrom(); },
        },
        state);
}

Duration workedBy(const RunningTimerState &state, const LocalDateTime &at)
{
    // With no generic lambda, a new state will not compile until it is handled here. A paused
    // timer ignores the given moment.
    return std::visit(Overloaded{
                          [](const RunningTimerIdle &) { return Duration(0); },
                          [&](const RunningTimerRunning &timer) { return timer.workedBy(at); },
                          [](const RunningTimerPaused &timer) { return timer.worked; },
                      },
                      state);
}

std::optional<QString> timedProjectId(const RunningTimerState &state)
{
    return std::visit(
        Overloaded{
            [](const RunningTimerIdle &) -> std::optional<QString> { return std::nullopt; },
            [](const auto &timer) -> std::optional<QString> { return timer.projectId; },
        },
        state);
}

QString toString(const RunningTimerState &state)
{
    return std::visit(
        Overloaded{
            [](const RunningTimerIdle &) { return u"RunningTimerIdle"_s; },
            [](const RunningTimerRunning &t) {
                // One arg() call with several values fills the places in a single pass, so a %1
                // inside an id is not replaced again.
                return u"RunningTimerRunning(%1, started %2, resumed %3, before %4, session %5)"_s
                    .arg(t.projectId,
                         t.startedAt.toString(),
                         t.resumedAt ? t.resumedAt->toString() : u"none"_s,
                         durationToString(t.workedBefore),
                         optionalText(t.sessionId));
            },
            [](const RunningTimerPaused &t) {
                return u"RunningTimerPaused(%1, started %2, paused %3, worked %4, session %5)"_s
                    .arg(t.projectId,
                         t.startedAt.toString(),
                         t.pausedAt.toString(),
                         durationToString(t.worked),
                         optionalText(t.sessionId));
            },
        },
        state);
}

} // namespace dazz
