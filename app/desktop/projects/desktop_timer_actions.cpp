/*
 * Carries out the stop, discard and pause commands for the running timer and reports the result in
 * a snack bar. Stop and discard first take a TimerContext, a snapshot of the timer at the click,
 * and return at once when no kit is being timed. Stop then picks a path by the kind of session:
 * drop it, save it, or let the hours dialog start the save or the discard. The snapshot is taken
 * before the cubit changes anything, because the undo of a stop needs the earlier state. The
 * commands are coroutines, so whatever they use after a wait is held by value or through a
 * QPointer.
 */
#include "desktop/projects/desktop_timer_actions.h"

#include <memory>

#include <QWidget>

#include "blocs/running_timer_cubit.h"
#include "desktop/projects/desktop_hours_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/project_labels.h"
#include "models/time_log_layout.h"
#include "overlays/desktop_question.h"
#include "overlays/snack_bar.h"
#include "repos/projects_repository.h"
#include "services/projects_flow.h"
#include "utils/clock.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
const Clock &clockOf(const DesktopTimerServices &services)
{
    return services.clock ? *services.clock : systemClock();
}

// The widget whose snack-bar host shows the command's messages: the host's own screen
// outlives the sidebar card that disappears when the timer stops.
QWidget *messageAnchorFor(QWidget *from)
{
    if (SnackBarHost *host = SnackBarHost::nearest(from))
        return host->parentWidget();
    return from->window();
}

// What became of a stop, with exceptions turned into values. `record` is empty for KitGone and
// Failed, and can be empty for Saved too when the cubit returns none, so callers must test both
// fields.
struct StopOutcome
{
    enum Kind
    {
        Saved,
        KitGone,
        Failed,
    };

    std::optional<WorkLogRecord> record;
    Kind kind = Saved;
};

// Handlers are tried in order, so the one for a deleted kit must stay above the general one.
// Exceptions that match neither type still reach the awaiting caller.
QCoro::Task<StopOutcome> stopCatching(RunningTimerCubit *timer,
                                      std::optional<LocalDateTime> start,
                                      std::optional<LocalDateTime> end)
{
    try {
        const std::optional<WorkLogRecord> record = co_await timer->stopTimer(start, end);
        co_return StopOutcome{record, StopOutcome::Saved};
    } catch (const ProjectNotFoundError &) {
        co_return StopOutcome{std::nullopt, StopOutcome::KitGone};
    } catch (const Error &e) {
        // the cubit has put the timer back and reported the failure
        logger().warning(u"timer stop not saved: "_s + e.toString());
        co_return StopOutcome{std::nullopt, StopOutcome::Failed};
    }
}
} // namespace

// Copies the state, the saved session and the services, so later steps do not see changes made to
// the timer after the click. With a null `from` the context still works, but its messages are
// dropped.
std::optional<TimerContext> TimerContext::of(QWidget *from, const DesktopTimerServices &services)
{
    const RunningTimerState &state = services.timer->state();
    const auto projectId = timedProjectId(state);
    if (!projectId)
        return std::nullopt;
    TimerContext context;
    context.m_state = state;
    context.m_projectId = *projectId;
    context.m_saved = services.timer->savedSession();
    context.m_services = services;
    context.m_messageAnchor = from ? messageAnchorFor(from) : nullptr;
    return context;
}

void TimerContext::showMessage(const QString &text,
                               std::function<void()> undo,
                               std::function<void()> onView) const
{
    // Null when there was no widget to start from, and also once the anchor widget has been
    // destroyed, as the QPointer then clears itself.
    if (!m_messageAnchor)
        return;
    const AppLocalizations &l10n = currentLocalizations();
    std::optional<SnackBarAction> view;
    // An empty callback leaves its action unset, so passing `{}` for undo, as the failure messages
    // do, gives a message without that button.
    if (onView)
        view = SnackBarAction{l10n.view(), std::move(onView)};
    std::optional<SnackBarAction> undoAction;
    if (undo)
        undoAction = SnackBarAction{l10n.undo(), std::move(undo)};
    showSnackBar(
        m_messageAnchor, text, std::move(undoAction), kTimerMessageDuration, std::move(view));
}

QCoro::Task<> TimerContext::save(std::optional<LocalDateTime> start,
                                 std::optional<LocalDateTime> end)
{
    // The copy lives in the coroutine frame. After the first wait `this` may be gone, for example
    // when the dialog's callbacks held the last reference to it, so everything below goes through
    // `self`.
    const TimerContext self = *this; // the command may outlive whoever called it
    const AppLocalizations &l10n = currentLocalizations();
    const StopOutcome outcome = co_await stopCatching(self.m_services.timer, start, end);
    if (outcome.kind == StopOutcome::KitGone) {
        self.showMessage(l10n.timerKitDeleted(), {});
        co_return;
    }
    if (outcome.kind == StopOutcome::Failed) {
        self.showMessage(l10n.timerSessionNotSaved(), {});
        co_return;
    }
    const std::optional<WorkLogRecord> &record = outcome.record;
    // The stop went through but produced no record, so there is nothing to report or undo.
    if (!record)
        co_return;
    const QString worked = loggedTimeLabel(record->duration());
    // Looked up after the wait, as the kit may have left the repository meanwhile; the message
    // then gives only the worked time and no kit name.
    const auto kit = self.m_services.projects->projectByDocumentId(self.m_projectId);
    const QString text =
        kit ? l10n.timerAddedToProject(worked, kit->projectName().value_or(QString()))
            : l10n.timerStopped(worked);
    RunningTimerCubit *timer = self.m_services.timer;
    const RunningTimerState before = self.m_state;
    const std::optional<WorkLogRecord> saved = self.m_saved;
    const WorkLogRecord stopped = *record;
    // Captures copies, because Undo can be pressed after this coroutine has ended. The state and
    // saved session are those from the click; `stopped` tells the cubit which record the stop
    // made.
    auto undo = [timer, before, saved, stopped] {
        fireAndForget(timer->undoStop(before, saved, stopped), u"undo timer stop"_s);
    };
    // Finds the kit again at the click, so that View opens its current data, or does nothing if it
    // has been deleted since the message appeared.
    auto view = [self] {
        const auto shown = self.m_services.projects->projectByDocumentId(self.m_projectId);
        if (shown && self.m_services.flow && self.m_messageAnchor)
            self.m_services.flow->openProject(self.m_messageAnchor, *shown);
    };
    self.showMessage(text, std::move(undo), std::move(view));
}

QCoro::Task<> TimerContext::discard()
{
    const TimerContext self = *this;
    const auto result = co_await self.m_services.timer->discardTimer();
    // No result from the cubit means there is nothing to undo, so no message is shown.
    if (!result)
        co_return;
    RunningTimerCubit *timer = self.m_services.timer;
    const TimerDiscard discarded = *result;
    self.showMessage(currentLocalizations().timerDiscarded(), [timer, discarded] {
        fireAndForget(timer->undoDiscard(discarded), u"undo timer discard"_s);
    });
}

// Unlike discard(), undo goes through undoStop() with the snapshot from the click, not through the
// cubit's discard result. The last argument is nullopt because no record was logged that would
// have to be taken back.
QCoro::Task<> TimerContext::dropShortSitting()
{
    const TimerContext self = *this;
    co_await self.m_services.timer->discardTimer();
    RunningTimerCubit *timer = self.m_services.timer;
    const RunningTimerState before = self.m_state;
    const std::optional<WorkLogRecord> saved = self.m_saved;
    self.showMessage(currentLocalizations().timerUnderMinuteNotLogged(), [timer, before, saved] {
        fireAndForget(timer->undoStop(before, saved, std::nullopt), u"undo short timer drop"_s);
    });
}

QCoro::Task<> stopDesktopTimer(QWidget *from, DesktopTimerServices services)
{
    auto context = TimerContext::of(from, services);
    if (!context)
        co_return;
    // Read once, so that the choice of path, the duration in the message and the end time offered
    // in the dialog all agree.
    const LocalDateTime now = LocalDateTime::now(clockOf(services));
    switch (timerStopKind(context->state(), now)) {
    case TimerStopKind::Nothing:
        co_return;
    case TimerStopKind::DropShort:
        co_await context->dropShortSitting();
        co_return;
    case TimerStopKind::Save:
        co_await context->save();
        co_return;
    case TimerStopKind::ConfirmLong:
        break;
    }
    // std::get throws if the state is not a running one, so ConfirmLong must be returned only for
    // a running timer. The reference points into `context`, which stays in this frame.
    const auto &running = std::get<RunningTimerRunning>(context->state());
    const AppLocalizations &l10n = currentLocalizations();
    // the dialog's actions start the stop or discard; the command itself waits for the dialog
    auto shared = std::make_shared<TimerContext>(*context);
    HoursDialogOptions options;
    options.title = l10n.longSessionTitle();
    options.message = l10n.longSessionMessage(loggedTimeLabel(running.unsavedBy(now)));
    options.cancelLabel = l10n.keepRunning();
    // Offers the current stretch, from its start to now. The user may change both ends, and the
    // save callback passes the edited times on, whereas the direct save above passes none.
    options.initial = TimeEntryDraft(running.stretchStart(), now);
    options.allowBreaks = false;
    options.clock = services.clock;
    options.save = [shared](const TimeEntryDraft &entry) {
        fireAndForget(shared->save(entry.start(), entry.end()), u"save long timer session"_s);
    };
    options.onDiscard = [shared] {
        fireAndForget(shared->discard(), u"discard long timer session"_s);
    };
    co_await showDesktopHoursDialog(from, std::move(options));
}

QCoro::Task<> discardDesktopTimer(QWidget *from, DesktopTimerServices services)
{
    auto context = TimerContext::of(from, services);
    if (!context)
        co_return;
    const AppLocalizations &l10n = currentLocalizations();
    // Worked out before the question opens, so the time shown does not grow while the user
    // decides.
    const Duration worked = workedBy(context->state(), LocalDateTime::now(clockOf(services)));
    DesktopQuestion question{l10n.discardTimerTitle(),
                             l10n.discardTimerMessage(loggedTimeLabel(worked)),
                             l10n.keepTimer(),
                             l10n.discard(),
                             true};
    const bool yes = co_await askDesktopQuestion(from, std::move(question));
    if (yes)
        co_await context->discard();
}

QCoro::Task<> pauseDesktopTimer(QWidget *from, RunningTimerCubit *timer)
{
    // Found before the wait, since `from` may be destroyed while the pause is being written. No
    // TimerContext is needed, as a pause offers no undo.
    const QPointer<QWidget> anchor = from ? messageAnchorFor(from) : nullptr;
    try {
        // A successful pause shows no message; only a failed write is reported.
        co_await timer->pauseTimer();
    } catch (const Error &e) {
        logger().warning(u"timer pause not saved: "_s + e.toString());
        if (anchor)
            showSnackBar(anchor,
                         currentLocalizations().timerPauseNotSaved(),
                         std::nullopt,
                         kTimerMessageDuration);
    }
}

} // namespace dazz
