/*
 * Draws a card with a kit's recent sessions and keeps it in step with the timer. A kit passed to
 * render, or a change of the timer, sets or clears the start time of the elapsed-time builder.
 * While there is a start, the builder's callback redraws the sessions; otherwise render redraws
 * them itself. Both paths read the stored kit, so it is stored first.
 */
#include "desktop/kit_pane/kit_pane_sessions.h"

#include <QLabel>
#include <QVBoxLayout>

#include "blocs/running_timer_cubit.h"
#include "desktop/kit_pane/kit_pane_cards.h"
#include "desktop/kit_pane/kit_pane_model.h"
#include "desktop/projects/session_bars.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "widgets/elapsed_time.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
// Where this kit's running session counts from; none unless the timer runs for this kit.
std::optional<LocalDateTime> liveFrom(const RunningTimerState &state, const Project &kit)
{
    const auto *running = std::get_if<RunningTimerRunning>(&state);
    // A kit without a document ID compares as an empty string, so it can't match a timer that runs
    // for a kit with an ID.
    if (!running || running->projectId != kit.documentID().value_or(QString()))
        return std::nullopt;
    return running->countingFrom();
}
} // namespace

InspectorSessionsCard::InspectorSessionsCard(RunningTimerCubit &timer,
                                             Clock &clock,
                                             LocaleService &locale,
                                             std::function<void()> addPastTime,
                                             std::function<void()> viewLog,
                                             QWidget *parent)
    : QWidget(parent)
    , m_timer(timer)
    , m_locale(locale)
    , m_card(new InspectorCard(InspectorCard::Layout::Padded, this))
    , m_bars(new SessionBars)
    , m_actions(new SessionActions(std::move(addPastTime), std::move(viewLog)))
    , m_live(new ElapsedTimeBuilder(
          clock, [this](Duration) { renderSessions(); }, this))
{
    setObjectName(u"sessionsCard"_s);
    m_bars->setSlots(kShownSessions);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(12);
    // Both were created without a parent; adding them to body's layout makes body their owner.
    column->addWidget(m_bars);
    column->addWidget(m_actions);
    m_card->addRow(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // Passes the stored kit back in, so render's assignment to m_kit is then a self-assignment.
    m_timerSubscription = m_timer.listen([this](const RunningTimerState &) {
        if (m_kit)
            render(*m_kit);
    });
}

InspectorSessionsCard::~InspectorSessionsCard() = default;

void InspectorSessionsCard::render(const Project &kit)
{
    m_kit = kit;
    setVisible(!kit.isWishList());
    const auto from = liveFrom(m_timer.state(), kit);
    // the builder calls back at once and then on each whole second of the session
    m_live->setStart(from);
    // With no start time there is no immediate callback to rely on, so the sessions are drawn
    // here.
    if (!from)
        renderSessions();
}

void InspectorSessionsCard::renderSessions()
{
    // The callback is wired up in the constructor, before a kit has been given.
    if (!m_kit)
        return;
    const AppLocalizations &l10n = m_locale.localizations();
    const RecentSessions recent = recentSessions(*m_kit, m_timer.state());
    m_card->setTitle(l10n.sessions());
    m_card->setTrailing(recent.count > 0 ? l10n.lastSessions(recent.count) : QString());
    m_bars->setVisible(recent.count > 0);
    m_bars->setSessions(recent.records,
                        recent.live ? std::optional(m_live->elapsed()) : std::nullopt);
    m_actions->render();
}

} // namespace dazz
