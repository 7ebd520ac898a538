/*
 * Shows one kit as a scrolling phone page and keeps it current. The controller holds the kit; a
 * change of kit, language, default currency or palette leads to render(), which discards the cards
 * and builds them again. A timer change takes the shorter path to renderTime(), which replaces the
 * time card and updates the start buttons. Button handlers ask project() for the kit when tapped,
 * so they act on the latest one. The sticky bar and the edit button float outside the layout and
 * are positioned by placeOverlays().
 */
#include "mobile/viewer/project_viewer_page.h"

#include <algorithm>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/project_viewer_controller.h"
#include "blocs/running_timer_cubit.h"
#include "desktop/kit_pane/kit_pane.h"
#include "desktop/kit_pane/kit_pane_cards.h"
#include "desktop/projects/desktop_hours_dialog.h"
#include "desktop/stats/kit_estimate_block.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/shell/mobile_navigator.h"
#include "mobile/shell/mobile_placeholder.h"
#include "mobile/viewer/viewer_cards.h"
#include "mobile/viewer/viewer_header.h"
#include "mobile/viewer/viewer_timer_panel.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/status_colors.h"
#include "models/time_entry_draft.h"
#include "overlays/snack_bar.h"
#include "repos/projects_repository.h"
#include "services/analytics_manager.h"
#include "services/projects_flow.h"
#include "styles/icons.h"
#include "styles/kit_pane_style.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/url_launcher.h"
#include "widgets/flow_layout.h"
#include "widgets/theme_rebuild.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kStickyFrom = 200;
// Scroll distance over which the bar turns opaque: it starts at 200 and is full at 200 + 80 = 280.
constexpr int kStickyFade = 80;
constexpr int kStickyHeight = 56;
constexpr int kEditButton = 56;
// Room under the last card so that it can scroll clear of the edit button, which takes 56 + 16 =
// 72 px from the bottom edge.
constexpr int kBottomSpace = 80;

// The bar that fades in over the top while the page is scrolled past the header.
class StickyBar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Asks for the accent at each paint, so a repaint is enough to pick up a new theme.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), mobileAccent());
    }
};

// Leaves the text empty; render() and renderTime() set it, as it depends on the language and the
// kit.
QPushButton *chip(const QString &objectName, const QString &iconName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    setButtonVariant(button, ButtonVariant::Outlined);
    button->setIcon(icon(iconName, Tone::Primary, 16));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// True when a timer runs for a kit other than `kitId`. With an empty `kitId`, a timer running for
// any stored kit counts as another's.
bool anotherKitRunning(const RunningTimerState &state, const QString &kitId)
{
    const auto *running = std::get_if<RunningTimerRunning>(&state);
    return running && running->projectId != kitId;
}

} // namespace

// The initialisers read `m_services`, not the moved-from parameter, so that member must stay
// declared first. Likewise `m_sticky` must precede the title and the effect that take it as
// parent. `project` is not moved into the controller because the first render at the end still
// needs it.
ProjectViewerPage::ProjectViewerPage(ProjectViewerServices services,
                                     Project project,
                                     QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_controller(std::make_unique<ProjectViewerController>(
          *m_services.projects,
          project,
          m_services.analytics ? *m_services.analytics : AnalyticsManager::instance()))
    , m_scroll(new QScrollArea(this))
    , m_header(new ViewerHeader(m_services.pictures, [this] { leave(); }))
    , m_photos(chip(u"photosChip"_s, u"photo"_s, nullptr))
    , m_colors(chip(u"colorsChip"_s, u"palette"_s, nullptr))
    , m_cards(new QVBoxLayout)
    , m_sticky(new StickyBar(this))
    , m_stickyTitle(new QLabel(m_sticky))
    , m_stickyEffect(new QGraphicsOpacityEffect(m_sticky))
    , m_edit(new QToolButton(this))
{
    setObjectName(u"projectViewerPage"_s);
    Clock &clock = m_services.clock ? *m_services.clock : systemClock();
    auto *content = new QWidget;
    content->setObjectName(u"viewerContent"_s);

    auto *quick = new QWidget(content);
    quick->setObjectName(u"quickActions"_s);
    auto *quickColumn = new QVBoxLayout(quick);
    quickColumn->setContentsMargins(16, 12, 16, 0);
    quickColumn->setSpacing(10);
    // Without a timer both the panel and the start button stay null, and later code tests for
    // that.
    if (m_services.timer) {
        m_quickPanel = new ViewerTimerPanel(
            DesktopTimerServices{m_services.timer, m_services.projects, m_services.flow, &clock},
            clock,
            *m_services.locale,
            quick);
        m_quickPanel->setSizeAnimated(true);
        quickColumn->addWidget(m_quickPanel);
        m_quickStart = startTimerButton(quick);
        m_quickStart->setObjectName(u"quickStartTimer"_s);
    }
    // the chips wrap when a language's texts do not fit one line
    auto *chipRow = new QWidget(quick);
    auto *chips = new FlowLayout(8, 8, chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    if (m_quickStart) {
        // The button was made under `quick`, before the chip row existed, and moves to the row
        // here.
        m_quickStart->setParent(chipRow);
        chips->addWidget(m_quickStart);
    }
    m_photos->setParent(chipRow);
    m_colors->setParent(chipRow);
    chips->addWidget(m_photos);
    chips->addWidget(m_colors);
    quickColumn->addWidget(chipRow);
    connect(m_photos, &QPushButton::clicked, this, [this] {
        push(m_services.photosPage,
             m_services.locale->localizations().photos(),
             u"Progress Images"_s);
    });
    connect(m_colors, &QPushButton::clicked, this, [this] {
        push(m_services.colorsPage,
             m_services.locale->localizations().projectColors(),
             u"Project Colors"_s);
    });

    m_cards->setContentsMargins(16, 12, 16, 0);
    m_cards->setSpacing(12);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(quick);
    // Just this inner layout is emptied on a render; the header and the quick actions above it
    // live as long as the page.
    column->addLayout(m_cards);
    column->addSpacing(kBottomSpace);
    column->addStretch(1);

    m_scroll->setObjectName(u"viewerScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // The scroll area alone is in the page's layout. The sticky bar and the edit button are plain
    // children laid over it, so nothing moves them on a resize but placeOverlays().
    page->addWidget(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        scrolled(value);
    });

    m_sticky->setObjectName(u"stickyHeader"_s);
    m_sticky->setGraphicsEffect(m_stickyEffect);
    m_stickyTitle->setObjectName(u"stickyTitle"_s);
    m_stickyTitle->setAlignment(Qt::AlignCenter);
    setTextRole(m_stickyTitle, TextRole::TitleMedium);
    setFontWeight(m_stickyTitle, 600);
    m_stickyTitle->setStyleSheet(InspectorStyle::heroLabelStyleSheet(InspectorStyle::heroText()));
    QToolButton *stickyBack = viewerBackButton(u"stickyBack"_s, m_sticky);
    connect(stickyBack, &QToolButton::clicked, this, [this] { leave(); });
    auto *bar = new QHBoxLayout(m_sticky);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(stickyBack);
    bar->addWidget(m_stickyTitle, 1);
    // Balances the back button on the left with an equal gap on the right, which keeps the title
    // centred in the bar.
    bar->addSpacing(stickyBack->width());
    m_sticky->hide();

    m_edit->setObjectName(u"viewerEditButton"_s);
    m_edit->setFixedSize(kEditButton, kEditButton);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setVisible(m_services.flow != nullptr);
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (m_services.flow)
            m_services.flow->editProject(this, this->project());
    });

    // `this->` is needed in these handlers: the constructor's parameter `project` hides the method
    // of the same name.
    connect(m_services.locale, &LocaleService::changed, this, [this] { render(this->project()); });
    // Subscribe after the widgets are built, since a callback goes straight to render() or
    // renderTime(), which use them.
    m_kit = m_controller->syncedProject().listen([this](const Project &kit) { render(kit); });
    if (m_services.timer) {
        m_timer = m_services.timer->listen([this](const RunningTimerState &) { renderTime(); });
    }
    // The currency itself is ignored; its arrival is the signal to build the cards again. The
    // source also reports the current value, so a render can come from here before the first one
    // below.
    if (m_services.listenDefaultCurrency) {
        m_currency =
            m_services.listenDefaultCurrency([this](const Currency &) { render(this->project()); });
    }
    render(project);
}

// Subscriptions are cancelled before the controller is disposed of, so no callback asks it for the
// kit during teardown. The child widgets go later still, in the QWidget destructor.
ProjectViewerPage::~ProjectViewerPage()
{
    m_kit.cancel();
    m_timer.cancel();
    m_currency.cancel();
    m_controller->dispose();
}

const Project &ProjectViewerPage::project() const
{
    return m_controller->project();
}

double ProjectViewerPage::stickyHeaderOpacity() const
{
    // isVisible() is also false while the page itself is off screen, so the result is then 0
    // whatever the scroll offset.
    return m_sticky->isVisible() ? m_stickyEffect->opacity() : 0.0;
}

QList<QPushButton *> ProjectViewerPage::startTimerButtons() const
{
    QList<QPushButton *> shown;
    for (QPushButton *button : {m_quickStart, m_timeStart.data()}) {
        // isHidden() tells whether the button itself was hidden, so a button still counts while
        // the page is not on screen. Null entries stand for no timer service or no start button on
        // the time card.
        if (button && !button->isHidden())
            shown.append(button);
    }
    return shown;
}

// Shared by the quick actions and the time card, so both run the same checks in startTimer(). Each
// caller then replaces the object name to tell the two apart.
QPushButton *ProjectViewerPage::startTimerButton(QWidget *parent)
{
    QPushButton *button = chip(u"startTimer"_s, u"timer"_s, parent);
    connect(button, &QPushButton::clicked, this, [this] { startTimer(); });
    return button;
}

// The buttons stay enabled while greyed, so the check for another kit's timer has to be made here.
// That case shows a message and leaves the running timer alone; a kit without a document id starts
// nothing.
void ProjectViewerPage::startTimer()
{
    if (!m_services.timer)
        return;
    const QString kitId = project().documentID().value_or(QString());
    if (anotherKitRunning(m_services.timer->state(), kitId)) {
        showSnackBar(this, m_services.locale->localizations().anotherTimerRunning());
        return;
    }
    if (!kitId.isEmpty())
        m_services.timer->startTimer(kitId);
}

void ProjectViewerPage::render(const Project &kit)
{
    const AppLocalizations &l10n = m_services.locale->localizations();
    m_header->render(l10n, kit);
    // Leaves 120 px for the back button, its matching gap and the margins: a page 360 px wide
    // gives the name 240 px. The floor of 40 keeps the width positive on a very narrow page.
    m_stickyTitle->setText(m_stickyTitle->fontMetrics().elidedText(
        kit.projectName().value_or(QString()), Qt::ElideRight, std::max(40, width() - 120)));
    m_photos->setText(l10n.photosCount(int(kit.progressImages().size())));
    m_colors->setText(l10n.colorsCount(int(kit.bagsRequired().size())));
    m_edit->setIcon(
        QIcon(iconPixmap(u"edit"_s, InspectorStyle::heroText(), 24, devicePixelRatioF())));
    m_edit->setIconSize(QSize(24, 24));
    // The radius is half the button's side, 56 / 2 = 28 px, which makes it a circle.
    m_edit->setStyleSheet(
        u"QToolButton { background: %1; border: none; border-radius: %2px; }"_s.arg(
            mobileAccent().name(), QString::number(kEditButton / 2)));
    m_edit->setToolTip(l10n.edit());
    m_edit->setAccessibleName(l10n.edit());

    // the cards are rebuilt from the kit; the time card follows the timer on its own
    // later: a card's own button may be the one whose click led here
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        // The layout item does not own its widget, so the two are freed separately. The card is
        // hidden at once because it lives on until the event loop deletes it and would otherwise
        // show among the new cards.
        if (QWidget *card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
    // This pointed at one of the cards just discarded; if left set, renderTime() would look for a
    // card that is no longer in the layout.
    m_timeCard = nullptr;
    QWidget *content = m_scroll->widget();
    // Accepts null as "no card", which the tags factory returns when tags are off.
    const auto add = [this, content](QWidget *card) {
        if (!card)
            return;
        card->setParent(content);
        m_cards->addWidget(card);
    };
    if (m_services.tagsRow)
        add(m_services.tagsRow(kit));
    ViewerDetailsActions details;
    if (m_services.showInDrills) {
        details.showInDrills = [this] { m_services.showInDrills(this, this->project()); };
    }
    add(viewerDetailsCard(l10n, kit, details));
    add(viewerPurchaseCard(l10n, kit, [this](const QString &link) { openLink(link); }));
    add(viewerTimelineCard(l10n, kit));
    // Reserves the slot between the timeline and the notes; renderTime() finds it by index and
    // swaps in the real card. A wish-list kit gets no time card.
    if (!kit.isWishList() && m_services.timer) {
        m_timeCard = new QWidget(content);
        m_cards->addWidget(m_timeCard);
    }
    add(viewerNotesCard(l10n, kit));
    renderTime();
    placeOverlays();
}

// Runs at the end of each render() and on each timer change. If the timer runs for kit B while
// this page shows kit A, `mine` is false and `greyed` true, so A's start buttons are shown faded.
// Once A's own timer runs, `mine` is true and they are gone.
void ProjectViewerPage::renderTime()
{
    if (!m_services.timer)
        return;
    const Project &kit = project();
    const QString kitId = kit.documentID().value_or(QString());
    const RunningTimerState &state = m_services.timer->state();
    // The test for an empty id keeps a kit without one from matching a timer state that names no
    // kit.
    const bool mine = !kitId.isEmpty() && timedProjectId(state) == kitId;
    const bool greyed = anotherKitRunning(state, kitId);
    const AppLocalizations &l10n = m_services.locale->localizations();
    Clock &clock = m_services.clock ? *m_services.clock : systemClock();

    // A wish-list kit is not timed here: the panel gets an empty id in place of the kit's, and the
    // start button is hidden just as it is while this kit's own timer is on.
    if (m_quickPanel)
        m_quickPanel->setProjectId(kit.isWishList() ? QString() : kitId);
    if (m_quickStart)
        m_quickStart->setVisible(!kit.isWishList() && !mine);

    if (m_timeCard) {
        // Taken before the old card leaves the layout, so that the new one lands in the same slot,
        // above the notes.
        const int at = m_cards->indexOf(m_timeCard);
        auto *card = new InspectorCard(InspectorCard::Layout::Headed, m_scroll->widget());
        card->setObjectName(u"timeTrackingCard"_s);
        card->setTitle(l10n.timeTracking());
        auto *panel = new ViewerTimerPanel(
            DesktopTimerServices{m_services.timer, m_services.projects, m_services.flow, &clock},
            clock,
            *m_services.locale);
        panel->setProjectId(kitId);
        card->addRow(panel);
        const auto total = kit.totalDurationSpentOnProject();
        // Anything under a second counts as nothing logged: 900 ms shows the text, 1 s shows a
        // formatted duration.
        auto *totalRow =
            new InspectorDetailRow(l10n.totalTime(),
                                   total < std::chrono::seconds(1) ? l10n.noTimeLoggedYet()
                                                                   : formattedHoursDuration(total),
                                   {});
        totalRow->setObjectName(u"totalTimeRow"_s);
        card->addRow(totalRow);
        ProjectsRepository *projects = m_services.projects;
        // The lambda returns the repository's own list by reference, so the block reads it afresh
        // at each call instead of holding a copy.
        auto *estimate = new KitEstimateBlock(
            [projects]() -> const QList<Project> & { return projects->projectItems(); },
            m_services.flags,
            clock,
            *m_services.locale,
            false);
        estimate->render(kit);
        card->addRow(estimate);
        // Cleared by hand, because the old button still exists until its deferred delete and the
        // QPointer would go on pointing at it when no new one is made.
        m_timeStart = nullptr;
        // While this kit is being timed the card offers neither starting the timer nor adding past
        // time.
        if (!mine) {
            auto *actions = new QWidget;
            auto *row = new QHBoxLayout(actions);
            row->setContentsMargins(0, 8, 0, 8);
            row->setSpacing(8);
            m_timeStart = startTimerButton(actions);
            m_timeStart->setObjectName(u"timeCardStartTimer"_s);
            QPushButton *add = chip(u"addPastTime"_s, u"add"_s, actions);
            add->setText(l10n.addHours());
            connect(add, &QPushButton::clicked, this, [this] { askPastTime(); });
            row->addWidget(m_timeStart);
            row->addWidget(add);
            row->addStretch(1);
            card->addRow(actions);
        }
        auto *logRow =
            new InspectorDetailRow(l10n.viewLog(), QString(), {[this] { viewLog(); }, true});
        logRow->setObjectName(u"viewLogRow"_s);
        card->addRow(logRow);
        m_cards->removeWidget(m_timeCard);
        m_timeCard->hide();
        // Deletion is deferred because this card's own start button may have led here: its click
        // starts the timer, and the timer's listener runs this method. Deleting at once would
        // destroy the button inside its own signal.
        m_timeCard->deleteLater();
        m_timeCard = card;
        m_cards->insertWidget(at, card);
    }
    for (QPushButton *button : {m_quickStart, m_timeStart.data()}) {
        if (!button)
            continue;
        button->setText(l10n.startTimer());
        button->setProperty("greyed", greyed);
        // greyed, yet a tap still answers with the message
        auto *faded = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
        // The quick button persists between calls, so the effect is added or removed just when the
        // state flips. The time card's button is new each time and starts without one.
        if (greyed && !faded) {
            faded = new QGraphicsOpacityEffect(button);
            faded->setOpacity(0.38);
            button->setGraphicsEffect(faded);
        } else if (!greyed && faded) {
            // Passing null also deletes the old effect, since the widget owns it.
            button->setGraphicsEffect(nullptr);
        }
    }
}

// Up to 200 the bar is hidden; at 240 its opacity is (240 - 200) / 80 = 0.5, and from 280 on the
// clamp holds it at 1. The opacity is set before the bar is shown, so it does not appear with a
// stale value.
void ProjectViewerPage::scrolled(int offset)
{
    const bool shown = offset > kStickyFrom;
    m_stickyEffect->setOpacity(std::clamp(double(offset - kStickyFrom) / kStickyFade, 0.0, 1.0));
    m_sticky->setVisible(shown);
    if (shown)
        m_sticky->raise();
}

// An empty factory and one that returns null both lead to the placeholder. The navigator is looked
// up first, so no page is made that nobody would take. `title` is translated while `routeName`
// stays fixed across languages.
void ProjectViewerPage::push(const std::function<QWidget *(const Project &)> &page,
                             const QString &title,
                             const QString &routeName)
{
    MobileNavigator *navigator = MobileNavigator::of(this);
    if (!navigator)
        return;
    if (QWidget *made = page ? page(project()) : nullptr)
        navigator->push(made, routeName);
    else
        showMobilePlaceholder(this, title, routeName);
}

void ProjectViewerPage::openLink(const QString &link)
{
    DesktopProjectInspector::openLink(this,
                                      m_services.urls ? *m_services.urls : systemUrlLauncher(),
                                      m_services.locale->localizations(),
                                      link);
}

// Opens the hours dialog and stores the entry through the controller, whose updated kit then comes
// back by the subscription to render().
void ProjectViewerPage::askPastTime()
{
    AnalyticsManager &analytics =
        m_services.analytics ? *m_services.analytics : AnalyticsManager::instance();
    analytics.timeTrackAddHoursTapped(u"Product Details"_s);
    HoursDialogOptions options;
    options.title = m_services.locale->localizations().addHours();
    options.clock = m_services.clock;
    // The dialog's save can come after the page is gone, so it holds a weak pointer and drops the
    // entry in that case.
    const QPointer<ProjectViewerPage> alive(this);
    options.save = [alive](const TimeEntryDraft &entry) {
        if (!alive)
            return;
        // Each save gets a new session id, so two equal entries stay separate sessions.
        fireAndForget(alive->m_controller->addProjectWorkInterval(
                          entry.asSession(RunningTimerCubit::newSessionId())),
                      u"add past time from the viewer"_s);
    };
    fireAndForget(showDesktopHoursDialog(this, std::move(options)), u"add past time"_s);
}

void ProjectViewerPage::viewLog()
{
    AnalyticsManager &analytics =
        m_services.analytics ? *m_services.analytics : AnalyticsManager::instance();
    analytics.timeTrackViewHours();
    push(m_services.workLogPage, m_services.locale->localizations().timeLog(), u"Work Logs"_s);
}

// Does nothing when the page is not inside a navigator.
void ProjectViewerPage::leave()
{
    if (MobileNavigator *navigator = MobileNavigator::of(this))
        navigator->pop();
}

// On a page of 360 x 640 with no scroll bar the edit button goes to x = 360 - 16 - 56 = 288 and y
// = 640 - 16 - 56 = 568. A visible scroll bar shifts it left by the bar's width. The sticky bar is
// raised last so that it stays on top if the two overlap.
void ProjectViewerPage::placeOverlays()
{
    m_sticky->setGeometry(0, 0, width(), kStickyHeight);
    const int scrollBar =
        m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    m_edit->move(width() - scrollBar - 16 - kEditButton, height() - 16 - kEditButton);
    m_edit->raise();
    if (m_sticky->isVisible())
        m_sticky->raise();
}

void ProjectViewerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

// render() bakes theme colours into the edit button's icon and style sheet, so a new palette needs
// a full render and not just a repaint.
void ProjectViewerPage::changeEvent(QEvent *event)
{
    rebuildOnPaletteChange(this, event, m_themeRebuild, [this] { render(project()); });
    QWidget::changeEvent(event);
}

} // namespace dazz
