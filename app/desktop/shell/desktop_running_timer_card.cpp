/*
 * Shows the running or paused timer as a small card with the elapsed time, its buttons and the
 * timed kit's picture and name. The buttons pass their work to the timer cubit or to shared timer
 * actions and don't touch the card's widgets. Changes of the timer, the language, the project
 * lists and the theme all lead to render(), which rebuilds the content from the current state. It
 * also stores the kit it found in m_kit, which a click on the card then opens.
 */
#include "desktop/shell/desktop_running_timer_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/running_timer_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/project_labels.h"
#include "repos/projects_repository.h"
#include "services/projects_flow.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/fire_and_forget.h"
#include "widgets/elapsed_time.h"
#include "widgets/elided_label.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kRadius = 10;
constexpr int kPicture = 22;
constexpr qreal kPictureRadius = 4;

// Leaves out icon, tooltip and accessible name: they depend on theme and language, so render()
// sets them.
QToolButton *iconButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}
} // namespace

// The timer and the projects repository are used without a check and must not be null; the flow
// may be. Members are initialised in declaration order, so m_statusBox has to be declared before
// m_dot and m_pausedMark, which take it as their parent.
DesktopRunningTimerCard::DesktopRunningTimerCard(DesktopTimerServices services,
                                                 Clock &clock,
                                                 PhotoImageCache *images,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_statusBox(new QWidget(this))
    , m_dot(new PulsingDot(8, m_statusBox))
    , m_pausedMark(new QLabel(m_statusBox))
    , m_elapsed(new ElapsedTimerDisplay(clock, stopwatchLabel, this))
    , m_pause(iconButton(u"timerCardPause"_s, this))
    , m_stop(iconButton(u"timerCardStop"_s, this))
    , m_picture(new QLabel(this))
    , m_photo(new PhotoThumbnail(images, QString(), ImageFit::Cover, this))
    , m_name(new ElidedLabel(this))
    , m_discard(iconButton(u"timerCardDiscard"_s, this))
{
    setObjectName(u"runningTimerCard"_s);
    setCursor(Qt::PointingHandCursor);
    // The dot and the 12 px pause mark take turns in this box; its fixed width keeps the elapsed
    // time from shifting when they swap.
    m_statusBox->setFixedWidth(16);
    auto *statusLayout = new QHBoxLayout(m_statusBox);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(m_dot, 0, Qt::AlignCenter);
    statusLayout->addWidget(m_pausedMark, 0, Qt::AlignCenter);
    m_elapsed->setObjectName(u"timerCardElapsed"_s);
    setTextRole(m_elapsed, TextRole::TitleLarge);
    setFontWeight(m_elapsed, 600);
    m_picture->setObjectName(u"timerCardPicture"_s);
    m_picture->setFixedSize(kPicture, kPicture);
    m_picture->setAlignment(Qt::AlignCenter);
    setSurface(m_picture, u"card"_s);
    m_photo->setObjectName(u"timerCardPhoto"_s);
    m_photo->setFixedSize(kPicture, kPicture);
    m_photo->setCornerRadius(kPictureRadius);
    m_name->setObjectName(u"timerCardName"_s);
    setTextRole(m_name, TextRole::BodySmall);
    setTone(m_name, Tone::Muted);
    setFontWeight(m_name, 600);
    // Undoes the flat look from iconButton, so the stop button stands out from pause and discard.
    m_stop->setAutoRaise(false);

    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(m_statusBox);
    first->addWidget(m_elapsed, 1);
    first->addWidget(m_pause);
    first->addWidget(m_stop);
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    // Placeholder and photo have the same size and render() shows just one of them, so the name
    // keeps its place whichever is visible.
    second->addWidget(m_picture);
    second->addWidget(m_photo);
    second->addWidget(m_name, 1);
    second->addWidget(m_discard);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 8, 8);
    column->setSpacing(4);
    column->addLayout(first);
    column->addLayout(second);

    connect(m_pause, &QToolButton::clicked, this, [this] {
        // The state is read at the moment of the click, so one button serves both directions.
        // Resuming is a direct call, while pausing is a task that nothing here waits for.
        if (std::holds_alternative<RunningTimerPaused>(m_services.timer->state()))
            m_services.timer->resumeTimer();
        else
            fireAndForget(pauseDesktopTimer(this, m_services.timer), u"pause from the card"_s);
    });
    connect(m_stop, &QToolButton::clicked, this, [this] {
        fireAndForget(stopDesktopTimer(this, m_services), u"stop from the card"_s);
    });
    connect(m_discard, &QToolButton::clicked, this, [this] {
        fireAndForget(discardDesktopTimer(this, m_services), u"discard from the card"_s);
    });
    m_timer = m_services.timer->listen([this](const RunningTimerState &) { render(); });
    connect(&currentLocaleService(), &LocaleService::changed, this, [this] { render(); });
    // The timer may be known before its kit is loaded; a new project list renders again so that
    // the name and picture can fill in.
    m_kits = m_services.projects->combinedProjectsStream().listen(
        [this](const ProjectsRepository::ProjectList &) { render(); });
    // Fills the card right away instead of relying on one of the listeners to fire first.
    render();
}

DesktopRunningTimerCard::~DesktopRunningTimerCard() = default;

QLabel *DesktopRunningTimerCard::nameLabel() const
{
    return m_name;
}

void DesktopRunningTimerCard::render()
{
    const RunningTimerState &state = m_services.timer->state();
    const auto projectId = timedProjectId(state);
    const auto from = countingFrom(state);
    // idle: gone at once, before any work-log write completes
    setVisible(projectId && from);
    // Both optionals are dereferenced below, so this return has to come first. On an idle timer it
    // leaves the old texts and m_kit in place on the hidden card.
    if (!projectId || !from)
        return;
    const AppLocalizations &l10n = currentLocalizations();
    const auto *paused = std::get_if<RunningTimerPaused>(&state);
    const QColor primary = appliedTheme().colors.primary;
    m_dot->setColor(primary);
    m_dot->setVisible(!paused);
    m_pausedMark->setVisible(paused != nullptr);
    // Pixmaps have their colour baked in, which is why a theme change must run render() again; the
    // device pixel ratio keeps them sharp on scaled screens.
    m_pausedMark->setPixmap(
        iconPixmap(u"pause"_s, appliedTheme().colors.onSurfaceVariant, 12, devicePixelRatioF()));
    // A paused timer passes its end as well: counting from 10:00 and paused at 10:25, the display
    // gets a fixed span. A running one passes no end.
    m_elapsed->showTime(*from, paused ? std::optional(paused->pausedAt) : std::nullopt);
    // The icon names what a click will do, not the present state: play while paused, pause while
    // running.
    m_pause->setIcon(icon(paused ? u"play"_s : u"pause"_s, Tone::Primary, 18));
    m_pause->setToolTip(paused ? l10n.resumeTimer() : l10n.pauseTimer());
    // The buttons carry an icon and no text, so assistive tools need the name set explicitly.
    m_pause->setAccessibleName(m_pause->toolTip());
    m_stop->setIcon(icon(u"stop"_s, Tone::Primary, 18));
    m_stop->setToolTip(l10n.stopTimer());
    m_stop->setAccessibleName(l10n.stopTimer());
    m_discard->setIcon(icon(u"delete"_s, Tone::Muted, 16));
    m_discard->setToolTip(l10n.discardTimer());
    m_discard->setAccessibleName(l10n.discardTimer());
    m_kit = m_services.projects->projectByDocumentId(*projectId);
    // An ellipsis stands for a kit that isn't found, possibly because the lists are still loading;
    // a kit found without a name gives an empty label.
    m_name->setText(m_kit ? m_kit->projectName().value_or(QString()) : u"…"_s);
    // A missing kit and a kit without a picture both give an empty address, which hides the photo
    // and shows the placeholder.
    const QString imageUrl = m_kit ? m_kit->imageUrl().value_or(QString()) : QString();
    m_photo->setUrl(imageUrl);
    m_photo->setVisible(!imageUrl.isEmpty());
    m_picture->setVisible(imageUrl.isEmpty());
    m_picture->setPixmap(
        iconPixmap(u"image"_s, appliedTheme().colors.outline, 13, devicePixelRatioF()));
    setAccessibleName(paused ? l10n.timerPaused() : l10n.timerRunning());
}

void DesktopRunningTimerCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = appliedTheme().colors.primary;
    fill.setAlphaF(0.08F);
    QColor border = appliedTheme().colors.primary;
    border.setAlphaF(0.28F);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget: at a width of 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 200.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void DesktopRunningTimerCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Testing the position on release lets the user call off a click by dragging off the card
    // before letting go.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // m_kit is empty until render() has found the timed kit; a click before that, or without a
    // flow, does nothing.
    if (m_kit && m_services.flow)
        m_services.flow->openProject(this, *m_kit);
}

void DesktopRunningTimerCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons and the dot take their colours from the applied theme inside render(), so a
    // repaint alone would leave them in the old ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        render();
}

} // namespace dazz
