/*
 * Builds the inspector's header and the timer button that sits in it. The button keeps no timer
 * state of its own: render() and press() both read the shared cubit, and a change there triggers a
 * new render. While this kit's timer runs, each render also schedules the next one. The hero
 * stacks picture, shade and controls as sibling widgets; the picture, shade and close button are
 * outside its layout, so resizeEvent() places them. InspectorHero::render() fills everything from
 * one project and hands its id to the button before drawing it. Left clicks that reach the hero
 * itself open the picture full screen.
 */
#include "desktop/kit_pane/kit_pane_hero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/running_timer_cubit.h"
#include "desktop/kit_pane/kit_pane_model.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "l10n/app_localizations.h"
#include "models/labels/project_labels.h"
#include "models/labels/status_colors.h"
#include "models/labels/status_localizations.h"
#include "overlays/full_screen_image.h"
#include "overlays/snack_bar.h"
#include "styles/icons.h"
#include "styles/kit_pane_style.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "widgets/beside_or_above_layout.h"
#include "widgets/blurred_fill_image.h"
#include "widgets/elided_label.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {
constexpr int kHeroHeight = 230;
constexpr int kButtonHeight = 31;
constexpr int kIcon = 16;

// This kit's timer: running or paused for it; anything else counts as none.
const RunningTimerRunning *runningFor(const RunningTimerState &state, const QString &id)
{
    // get_if() gives null when the variant holds another state. The returned pointer points into
    // `state`, so it must not be kept past the next change of the timer.
    const auto *running = std::get_if<RunningTimerRunning>(&state);
    return running && running->projectId == id ? running : nullptr;
}

const RunningTimerPaused *pausedFor(const RunningTimerState &state, const QString &id)
{
    const auto *paused = std::get_if<RunningTimerPaused>(&state);
    return paused && paused->projectId == id ? paused : nullptr;
}
} // namespace

InspectorTimerButton::InspectorTimerButton(RunningTimerCubit &timer,
                                           Clock &clock,
                                           std::function<const AppLocalizations &()> l10n,
                                           QWidget *parent)
    : QPushButton(parent)
    , m_timer(timer)
    , m_clock(clock)
    , m_l10n(std::move(l10n))
{
    setObjectName(u"timerButton"_s);
    setButtonVariant(this, ButtonVariant::Primary);
    setStyleSheet(InspectorStyle::compactFilledStyleSheet());
    setFixedHeight(kButtonHeight);
    setIconSize(QSize(kIcon, kIcon));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &InspectorTimerButton::press);
    // press() never redraws the button itself; the new look arrives through this listener once the
    // cubit's state changes.
    m_subscription = m_timer.listen([this](const RunningTimerState &) { render(); });
}

// Defaulted here because the header only forward-declares TimerHandle, and unique_ptr needs the
// complete type to destroy it.
InspectorTimerButton::~InspectorTimerButton() = default;

void InspectorTimerButton::setProjectId(const QString &projectId)
{
    // The same id returns early, so a new language or theme needs an explicit render(). This also
    // covers an empty id on a new button, which then has no text yet.
    if (projectId == m_projectId)
        return;
    m_projectId = projectId;
    render();
}

void InspectorTimerButton::render()
{
    const AppLocalizations &l10n = m_l10n();
    const RunningTimerState &state = m_timer.state();
    const auto *running = runningFor(state, m_projectId);
    const auto *paused = pausedFor(state, m_projectId);
    const QColor onPrimary = appliedTheme().colors.onPrimary;
    // The pixmap is made for the theme colour and pixel ratio of this moment; a change in either
    // shows only after another render.
    setIcon(
        QIcon(iconPixmap(running ? u"pause"_s : u"play"_s, onPrimary, kIcon, devicePixelRatioF())));
    // Dropped before the state is looked at, so there is at most one pending tick, and a paused or
    // stopped timer has none.
    m_tick.reset();
    if (running) {
        const auto worked = workedBy(state, LocalDateTime::now(m_clock));
        setText(stopwatchLabel(worked));
        setToolTip(l10n.pauseTimer());
        // the next whole second of the shown time
        const auto intoSecond = std::chrono::duration_cast<std::chrono::milliseconds>(worked % 1s);
        // Waiting for the rest of the second keeps the text in step with the worked time: at
        // 12,340 ms the remainder is 340, so the next render is due in 660 ms. On a whole second
        // the wait is the full 1000 ms. The callback is render() itself, which sets up the tick
        // after that.
        m_tick = m_clock.startTimer(1000ms - intoSecond, [this] { render(); });
    } else if (paused) {
        setText(stopwatchLabel(paused->worked));
        setToolTip(l10n.resumeTimer());
    } else {
        setText(l10n.startTimer());
        setToolTip(QString());
    }
}

void InspectorTimerButton::press()
{
    // The order of the tests decides the action: paused for this kit resumes, running for this kit
    // pauses, running for another kit only shows a message. Everything else starts this kit's
    // timer, including the case where another kit's timer is paused.
    const RunningTimerState &state = m_timer.state();
    if (pausedFor(state, m_projectId)) {
        m_timer.resumeTimer();
    } else if (runningFor(state, m_projectId)) {
        fireAndForget(pauseDesktopTimer(this, &m_timer), u"pause the timer from the inspector"_s);
    } else if (std::holds_alternative<RunningTimerRunning>(state)) {
        if (SnackBarHost *host = SnackBarHost::nearest(this))
            host->hideMessage();
        showSnackBar(this, m_l10n().anotherTimerRunning());
    } else {
        m_timer.startTimer(m_projectId);
    }
}

namespace {

// The dark gradient over the picture, under the texts; clicks go through to the picture.
class HeroShade final : public QWidget
{
public:
    explicit HeroShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient's end point is the current height, so it is built anew at each paint and
        // spans the whole header.
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, InspectorStyle::heroGradientTop());
        shade.setColorAt(1, InspectorStyle::heroGradientBottom());
        painter.fillRect(rect(), shade);
    }
};

} // namespace

InspectorHero::InspectorHero(Actions actions,
                             InspectorTimerButton *timerButton,
                             PhotoImageCache *pictures,
                             QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_pictures(pictures)
    , m_shade(new HeroShade(this))
    , m_close(new QToolButton(this))
    , m_status(new QLabel(this))
    , m_name(new ElidedLabel(this))
    , m_meta(new ElidedLabel(this))
    , m_timer(timerButton)
    , m_edit(new QPushButton(this))
{
    setObjectName(u"inspectorHero"_s);
    setFixedHeight(kHeroHeight);
    // The shade goes to the bottom first, and the picture is then lowered beneath it. That gives
    // the stack picture, shade, controls; lowering them the other way round would put the picture
    // over its shade.
    m_shade->lower();
    // Without a cache m_picture stays null, which is why its later uses test it. The plain fill
    // from paintEvent() then shows through the shade.
    if (pictures) {
        m_picture = new BlurredFillImage(*pictures, this);
        m_picture->setFillColor(appliedTheme().colors.surfaceContainerHighest);
        m_picture->lower();
    }
    m_close->setObjectName(u"closeButton"_s);
    m_close->setIcon(
        QIcon(iconPixmap(u"close"_s, InspectorStyle::heroText(), 18, devicePixelRatioF())));
    m_close->setIconSize(QSize(18, 18));
    m_close->setFixedSize(30, 30);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(InspectorStyle::heroCloseStyleSheet());
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });

    m_status->setObjectName(u"statusBadge"_s);
    m_name->setObjectName(u"heroName"_s);
    m_meta->setObjectName(u"heroMeta"_s);
    setTextRole(m_name, TextRole::HeadlineSmall);
    setFontWeight(m_name, 700);
    m_name->setStyleSheet(InspectorStyle::heroLabelStyleSheet(InspectorStyle::heroText()));
    setTextRole(m_meta, TextRole::BodySmall);
    m_meta->setStyleSheet(InspectorStyle::heroLabelStyleSheet(InspectorStyle::heroTextMuted()));

    m_edit->setObjectName(u"editButton"_s);
    m_edit->setFixedHeight(kButtonHeight);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setStyleSheet(InspectorStyle::heroButtonStyleSheet());
    // A hidden widget takes no room in the layout, so without an edit action the timer button
    // stands alone.
    m_edit->setVisible(static_cast<bool>(m_actions.edit));
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_actions.edit)
            m_actions.edit();
    });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_status, 0, Qt::AlignLeft);
    texts->addSpacing(7);
    texts->addWidget(m_name);
    texts->addSpacing(4);
    texts->addWidget(m_meta);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (m_timer) {
        // The button usually comes from outside, so it is reparented here and is deleted with the
        // hero.
        m_timer->setParent(this);
        buttons->addWidget(m_timer, 0, Qt::AlignBottom);
    }
    buttons->addWidget(m_edit, 0, Qt::AlignBottom);
    // the buttons go under the name where a long language leaves them no room beside it
    auto *bottom = new BesideOrAboveLayout;
    bottom->setSpacing(16);
    bottom->addLayout(texts, 1);
    bottom->addLayout(buttons);
    bottom->setAlignment(buttons, Qt::AlignLeft | Qt::AlignBottom);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 0, 22, 20);
    // The stretch takes all spare height and pushes the texts and buttons to the bottom edge.
    column->addStretch(1);
    column->addLayout(bottom);
}

void InspectorHero::render(const AppLocalizations &l10n, const Project &project)
{
    if (m_picture) {
        // A kit without an image sets an empty address, which also clears the picture of the kit
        // shown before.
        m_picture->setUrl(project.imageUrl().value_or(QString()));
        // The address is read back from the widget, the same value mouseReleaseEvent() tests, so
        // the hand cursor appears just where a click opens something.
        m_picture->setCursor(m_picture->url().isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    const QColor fill = QColor::fromRgba(roleArgb(getStatusColor(project.status())));
    m_status->setStyleSheet(InspectorStyle::statusBadgeStyleSheet(fill));
    m_status->setText(LocalizedProjectStatus::localizedTitle(project.status(), l10n));
    const QString name = project.projectName().value_or(QString());
    m_name->setText(name);
    m_name->setToolTip(name);
    const QString meta = heroMetaLine(l10n, project);
    m_meta->setText(meta);
    // Hidden when empty, so that no blank line is kept under the name.
    m_meta->setVisible(!meta.isEmpty());
    m_close->setToolTip(l10n.close());
    m_close->setAccessibleName(l10n.close());
    m_edit->setText(l10n.edit());
    if (m_timer) {
        m_timer->setVisible(!project.isWishList());
        // setProjectId() redraws only when the id changes. The render() after it covers the same
        // kit shown again, for example in another language.
        m_timer->setProjectId(project.documentID().value_or(QString()));
        m_timer->render();
    }
}

void InspectorHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture and shade are in no layout, so they get the full area by hand at each resize.
    if (m_picture)
        m_picture->setGeometry(rect());
    m_shade->setGeometry(rect());
    // Puts the button 8 px from the top and right edges: in a 400 px wide hero, x is 400 - 8 - 30
    // = 362. Raising it keeps it above its siblings.
    m_close->move(width() - 8 - m_close->width(), 8);
    m_close->raise();
}

void InspectorHero::mousePressEvent(QMouseEvent *event)
{
    // Remembers that a left press began on the hero, so a release whose press went elsewhere is
    // not taken for a click.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void InspectorHero::mouseReleaseEvent(QMouseEvent *event)
{
    // a click on the picture (the texts and buttons above it take their own)
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    // Cleared before the viewer opens, so the press is already over whatever happens during that
    // call.
    m_pressed = false;
    // m_picture exists only if a cache was passed, so this test also guards the dereference of
    // m_pictures.
    if (click && m_picture && !m_picture->url().isEmpty())
        showFullScreenImage(this, *m_pictures, m_picture->url(), m_name->text());
    QWidget::mouseReleaseEvent(event);
}

void InspectorHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), appliedTheme().colors.surfaceContainerHighest);
}

} // namespace dazz
