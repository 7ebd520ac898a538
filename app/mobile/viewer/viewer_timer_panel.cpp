/*
 * Shows the running timer of one kit with buttons to pause, resume and stop it. The buttons only
 * send commands; what the panel shows changes when the timer reports a new state. That report, a
 * language change and setProjectId all lead to render, which compares the timed project with
 * m_projectId, picks 1 or 0 as the target share and refreshes the texts. The share in m_shown is
 * the basis of the height in sizeHint, and applyShown turns it into visibility and geometry, at
 * once or frame by frame.
 */
#include "mobile/viewer/viewer_timer_panel.h"

#include <cmath>

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "blocs/running_timer_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/widgets/share_motion.h"
#include "models/labels/project_labels.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "widgets/elapsed_time.h"

using namespace Qt::StringLiterals;

namespace dazz {

ViewerTimerPanel::ViewerTimerPanel(DesktopTimerServices services,
                                   Clock &clock,
                                   LocaleService &locale,
                                   QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_locale(locale)
    , m_body(new QWidget(this))
    , m_state(new QLabel(m_body))
    , m_elapsed(new ElapsedTimerDisplay(clock, stopwatchLabel, m_body))
    , m_pause(new QPushButton(m_body))
    , m_stop(new QPushButton(m_body))
    , m_motion(new QVariantAnimation(this))
{
    setObjectName(u"kitTimerPanel"_s);
    // A fixed vertical policy makes a layout follow sizeHint exactly, which is how the changing
    // share becomes a changing height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // the card keeps its full height inside; the panel's own height cuts it while it moves
    m_body->setObjectName(u"kitTimerPanelCard"_s);
    setSurface(m_body, u"card"_s);
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_state->setObjectName(u"timerPanelState"_s);
    m_elapsed->setObjectName(u"timerPanelElapsed"_s);
    m_pause->setObjectName(u"timerPanelPause"_s);
    m_stop->setObjectName(u"timerPanelStop"_s);
    setTextRole(m_state, TextRole::LabelSmall);
    setTone(m_state, Tone::Muted);
    setTextRole(m_elapsed, TextRole::HeadlineSmall);
    setFontWeight(m_elapsed, 700);
    setButtonVariant(m_pause, ButtonVariant::Outlined);
    setButtonVariant(m_stop, ButtonVariant::Primary);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_state);
    texts->addWidget(m_elapsed);
    // Both m_row and m_buttons have to exist before the first render, because besideWidth reads
    // them.
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
    m_row->setContentsMargins(14, 10, 14, 10);
    m_row->setSpacing(8);
    m_row->addLayout(texts, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_buttons->addWidget(m_pause);
    m_buttons->addWidget(m_stop);
    m_row->addLayout(m_buttons);

    connect(m_pause, &QPushButton::clicked, this, [this] {
        // The state is read at the click, so one button serves both ways. Resuming is a direct
        // call, while pausing is started without waiting for its end.
        if (std::holds_alternative<RunningTimerPaused>(m_services.timer->state()))
            m_services.timer->resumeTimer();
        else
            fireAndForget(pauseDesktopTimer(this, m_services.timer), u"pause from the viewer"_s);
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        fireAndForget(stopDesktopTimer(this, m_services), u"stop from the viewer"_s);
    });
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        applyShown();
    });
    connect(&m_locale, &LocaleService::changed, this, [this] { render(); });
    // The callback uses this panel. As the last declared member, m_timer is destroyed first,
    // before the fields render reads.
    m_timer = m_services.timer->listen([this](const RunningTimerState &) { render(); });
    // No project is set yet, so this first pass leaves the panel hidden.
    render();
}

ViewerTimerPanel::~ViewerTimerPanel() = default;

// An empty id hides the panel whatever the timer is doing.
void ViewerTimerPanel::setProjectId(const QString &projectId)
{
    m_projectId = projectId;
    render();
}

void ViewerTimerPanel::render()
{
    const RunningTimerState &state = m_services.timer->state();
    // The test for an empty id keeps a panel without a kit from matching a state that yields an
    // empty id too.
    const bool mine = !m_projectId.isEmpty() && timedProjectId(state) == m_projectId;
    moveTo(mine ? 1.0 : 0.0);
    // Leaves the old texts in place, so they stay readable while the panel shrinks away.
    if (!mine)
        return;
    const AppLocalizations &l10n = m_locale.localizations();
    const auto *paused = std::get_if<RunningTimerPaused>(&state);
    m_state->setText(paused ? l10n.timerPaused() : l10n.timerRunning());
    // A paused session also passes the moment of the pause; a running one has no such end.
    if (const auto from = countingFrom(state))
        m_elapsed->showTime(*from, paused ? std::optional(paused->pausedAt) : std::nullopt);
    m_pause->setText(paused ? l10n.resumeTimer() : l10n.pauseTimer());
    m_pause->setIcon(icon(paused ? u"play"_s : u"pause"_s, Tone::Primary, 18));
    m_stop->setText(l10n.stopTimer());
    m_stop->setIcon(icon(u"stop"_s, Tone::Default, 18));
    // new texts can change the card's height
    applyShown();
}

// Built from size hints and not from current widths, so the result is the same whichever way the
// row runs now. With a time of 120 and buttons of 180 it is 14 + 120 + 8 + 180 + 14 = 336.
int ViewerTimerPanel::besideWidth() const
{
    const QMargins margins = m_row->contentsMargins();
    const int time = std::max(m_state->sizeHint().width(), m_elapsed->sizeHint().width());
    return margins.left() + time + m_row->spacing() + m_buttons->sizeHint().width()
           + margins.right();
}

QSize ViewerTimerPanel::sizeHint() const
{
    // With a full height of 60 and a share of 0.5 the panel asks for 30 pixels.
    return {besideWidth(), int(std::lround(m_shown * fullHeight()))};
}

QSize ViewerTimerPanel::minimumSizeHint() const
{
    // too narrow for one line, the buttons go under the time
    const QMargins margins = m_row->contentsMargins();
    // Asks just for the buttons and margins, so a layout may go below besideWidth and applyShown
    // can then stack the row.
    return {margins.left() + m_buttons->minimumSize().width() + margins.right(),
            sizeHint().height()};
}

void ViewerTimerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can turn the row, and the card inside has to be fitted to it.
    applyShown();
}

// Follows the row's direction: stacked, the card is taller than on one line.
int ViewerTimerPanel::fullHeight() const
{
    return m_body->sizeHint().height();
}

void ViewerTimerPanel::moveTo(double target)
{
    // off screen (the page is being built) there is nothing to watch move
    const bool watched = m_animated && parentWidget() && parentWidget()->isVisible();
    if (!watched) {
        // A motion still running would overwrite m_shown with its next value.
        m_motion->stop();
        m_shown = target;
        applyShown();
        return;
    }
    // a growing panel shows from its first frame
    if (headShareMotion(*m_motion, m_shown, target, 200) && target > 0)
        applyShown();
}

void ViewerTimerPanel::applyShown()
{
    // Settled before the height is used below, because turning the row changes fullHeight.
    const auto direction =
        width() >= besideWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_row->direction() != direction) {
        m_row->setDirection(direction);
        updateGeometry();
    }
    // At the start of growing m_shown is still 0. Without this test the panel would stay hidden
    // then; a shrinking motion ends at 0 and does not count.
    const bool growing =
        m_motion->state() == QAbstractAnimation::Running && m_motion->endValue().toDouble() > 0;
    setVisible(m_shown > 0 || growing);
    // Makes the parent layout ask for sizeHint again, needed on each frame as the share changes.
    updateGeometry();
    // The card sits at the top with its full height, so a half-open panel shows its upper half.
    m_body->setGeometry(0, 0, width(), fullHeight());
}

} // namespace dazz
