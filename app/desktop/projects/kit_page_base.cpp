/*
 * Builds the frame of a kit page and keeps its two faces in step: the library with its toolbar,
 * and the workspace with its narrow list. Search text from either field runs through
 * setSearchText(), which updates both fields and then asks the page to search. A selected kit goes
 * through the selection cubit and comes back to renderSelection(), which picks the face and looks
 * after the focus. fitToolbar() tries the toolbar's forms from full to tight whenever its width or
 * a label changes. A subclass calls startFollowingSelection() once its own widgets exist.
 */
#include "desktop/projects/kit_page_base.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/kit_list_source.h"
#include "blocs/running_timer_cubit.h"
#include "desktop/projects/desktop_projects_list_pane.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop/projects/kit_workspace.h"
#include "desktop/projects/timer_chip_painter.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/person_tags_scope.h"
#include "services/projects_flow.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"
#include "widgets/desktop_search_field.h"
#include "widgets/desktop_shortcut.h"
#include "widgets/desktop_toolbar.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
// The search field narrows no further, after every label that could go has gone: to where its
// short hint still shows whole, but not below this.
constexpr int kLeastSearchWidth = 96;
// Name of the dynamic property that keeps a button's full-form tooltip while the button shows its
// icon alone.
constexpr char kFullFormToolTip[] = "fullFormToolTip";
} // namespace

// m_pane is taken out of m_workspace, and the workspace is built on m_model, so the declaration
// order of these members matters.
KitPageBase::KitPageBase(UserScope &scope,
                         DesktopInspectorFactory inspector,
                         const Setup &setup,
                         QWidget *parent)
    : QWidget(parent)
    , m_kits(scope.get<KitListSource>())
    , m_selection(scope.get<DesktopSelectionCubit>())
    , m_flow(scope.get<ProjectsFlow>())
    , m_wishList(setup.wishList)
    , m_model(new KitSectionsModel(this))
    , m_views(new QStackedWidget(this))
    , m_library(new QWidget(m_views))
    , m_libraryLayout(new QVBoxLayout(m_library))
    , m_bodyRow(new QHBoxLayout)
    , m_toolbar(new DesktopToolbar(m_library))
    , m_search(new DesktopSearchField(setup.searchWidth, m_toolbar))
    , m_viewSwitch(new ViewModeSwitch(m_toolbar))
    , m_body(new QStackedWidget(m_library))
    , m_loading(new QWidget(m_body))
    , m_empty(new CentredMessage(setup.emptyIcon, true, m_body))
    , m_noMatches(new CentredMessage(QString(), false, m_body))
    , m_sections(new KitSectionsView(m_body))
    , m_workspace(new KitWorkspace(
          *m_model, std::move(inspector), [this] { m_selection.clear(); }, m_views))
    , m_pane(&m_workspace->pane())
    , m_searchWidth(setup.searchWidth)
{
    // The page must be able to take the focus itself; renderSelection() parks it here when the
    // focused widget is about to hide.
    setFocusPolicy(Qt::StrongFocus);
    m_library->setObjectName(u"library"_s);
    m_noMatches->setObjectName(u"noMatches"_s);
    m_sections->setObjectName(u"kitSections"_s);
    m_sections->setSectionsModel(m_model);
    if (scope.isRegistered<PersonTagsScope>()) {
        // marks and chips of kits follow every change of the person's tags
        PersonTagsScope *tags = &scope.get<PersonTagsScope>();
        m_model->setPersonTags(tags->tags());
        connect(tags, &PersonTagsScope::changed, this, [this, tags] {
            m_model->setPersonTags(tags->tags());
        });
    }
    // The running timer's chip is for the projects page; the wish list does without it.
    if (!m_wishList && scope.isRegistered<RunningTimerCubit>()) {
        m_sections->setTimerChipPainter(
            new TimerChipPainter(scope.get<RunningTimerCubit>(), systemClock(), this));
    }

    auto *spinner = new QProgressBar(m_loading);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    (new QVBoxLayout(m_loading))->addWidget(spinner, 0, Qt::AlignCenter);
    for (QWidget *view : {m_loading,
                          static_cast<QWidget *>(m_empty),
                          static_cast<QWidget *>(m_noMatches),
                          static_cast<QWidget *>(m_sections)})
        m_body->addWidget(view);
    m_libraryLayout->setContentsMargins(0, 0, 0, 0);
    m_libraryLayout->setSpacing(0);
    m_libraryLayout->addWidget(m_toolbar);
    m_bodyRow->setContentsMargins(0, 0, 0, 0);
    m_bodyRow->setSpacing(0);
    m_bodyRow->addWidget(m_body, 1);
    m_libraryLayout->addLayout(m_bodyRow, 1);
    // The toolbar's own width decides its form, so its resizes are watched and not the page's.
    m_toolbar->installEventFilter(this);
    m_views->addWidget(m_library);
    m_views->addWidget(m_workspace);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_views);

    connect(m_search, &DesktopSearchField::textChanged, this, [this](const QString &text) {
        setSearchText(text);
    });
    connect(m_search, &DesktopSearchField::clearRequested, this, [this] { clearSearch(); });
    connect(
        m_viewSwitch, &ViewModeSwitch::gridChosen, this, [this](bool grid) { gridChosen(grid); });
    connect(m_empty, &CentredMessage::buttonClicked, this, [this] { addKit(); });
    connect(m_noMatches, &CentredMessage::buttonClicked, this, [this] { noMatchesCleared(); });
    connect(m_sections, &KitSectionsView::kitActivated, this, [this](const QModelIndex &index) {
        // kitAt() may give null, so an index that is no kit opens nothing.
        if (const auto *kit = m_model->kitAt(index))
            m_flow.openProject(this, kit->kit);
    });
    connect(m_pane, &DesktopProjectsListPane::addClicked, this, [this] { addKit(); });
    connect(m_pane, &DesktopProjectsListPane::searchTextChanged, this, [this](const QString &text) {
        setSearchText(text);
    });
    connect(m_pane, &DesktopProjectsListPane::clearRequested, this, [this] { clearSearch(); });
    connect(m_pane, &DesktopProjectsListPane::kitSelected, this, [this](const QString &id) {
        // The list is stored with the id, so that a page holding the other list leaves this
        // selection alone.
        m_selection.select(id, m_wishList);
    });

    bindDesktopShortcut(this, Qt::Key_F, [this] { focusSearch(); });
    bindDesktopShortcut(this, Qt::Key_N, [this] { addKit(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc clears the selection only while the focus is in the page, one reason why
    // renderSelection() keeps the focus here.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_selection.clear(); });
}

KitPageBase::~KitPageBase() = default;

void KitPageBase::startFollowingSelection()
{
    m_selectionSubscription =
        m_selection.listen([this](const std::optional<DesktopSelection> &) { renderSelection(); });
    // Renders the selection that is already there, whether or not listening replays it.
    renderSelection();
    // Virtual, so it waits until the subclass is built; from the base constructor it would reach
    // only the base version.
    refreshIcons();
}

void KitPageBase::setImageSource(ImageSource *source)
{
    m_sections->setImageSource(source);
    m_pane->setImageSource(source);
}

void KitPageBase::setPageTexts(const PageTexts &texts)
{
    const auto &l10n = currentLocalizations();
    m_toolbar->setTitle(texts.title);
    m_viewSwitch->setTexts(l10n.viewGrid(), l10n.viewList());
    // The texts are new but the form stays: this renews each button's tooltip and accessible name
    // from its new label.
    for (QToolButton *button : {m_viewSwitch->gridButton(), m_viewSwitch->listButton()})
        setLabelShown(button, button->toolButtonStyle() != Qt::ToolButtonIconOnly);
    m_empty->setTexts(texts.empty, texts.add);
    m_noMatches->setTexts(texts.noMatches, l10n.clearAll());
    m_pane->setTitle(texts.title);
    m_pane->setAddTooltip(texts.add);
    m_search->setHintText(texts.searchHint, l10n.search());
    fitToolbar(); // the field grows with its hint where there is room
}

void KitPageBase::setToolbarSubtitle(const QString &subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    fitToolbar(); // shows it where it fits
}

void KitPageBase::setSearchText(const QString &text)
{
    // The text may come from either field or from clearSearch(), so both fields are brought to it
    // before the page searches once.
    m_pane->setSearchText(text);
    if (m_search->lineEdit()->text() != text) {
        // Without the blocker the field would report the text as typed and the search would run
        // twice.
        const QSignalBlocker quiet(m_search);
        m_search->lineEdit()->setText(text);
    }
    searchChanged(text);
}

void KitPageBase::clearSearch()
{
    setSearchText(QString());
    m_search->lineEdit()->clearFocus();
    m_pane->searchField()->lineEdit()->clearFocus();
}

void KitPageBase::addKit()
{
    // The toolbar, the empty view, the narrow list and the shortcut all add through here, so this
    // one check covers them.
    if (!m_flow.canEdit())
        return;
    // The flow is not waited for and may outlast the page, hence the QPointer.
    fireAndForget(
        m_flow.createProject(QPointer<QObject>(this), m_wishList, u"toolbar"_s, std::nullopt),
        u"open the new-kit editor"_s);
}

void KitPageBase::showBody(Body body)
{
    // In the order of the Body values, which index it: Body::Kits is 3 and picks m_sections. A new
    // value needs its view at the same place.
    QWidget *views[] = {m_loading, m_empty, m_noMatches, m_sections};
    m_body->setCurrentWidget(views[int(body)]);
}

void KitPageBase::showTopOfLists()
{
    m_sections->scrollToTop();
    // With a selection the narrow list stays where it is, or the selected kit could scroll out of
    // view.
    if (!m_selection.state())
        m_pane->list()->scrollToTop();
}

void KitPageBase::renderSelection()
{
    const auto &selection = m_selection.state();
    std::optional<Project> kit;
    // A selection in the other list, or an id that is no longer found, leaves `kit` empty and so
    // leads back to the library.
    if (selection && selection->isWishList == m_wishList)
        kit = findKit(m_kits, selection->documentId);
    if (!kit) {
        const QWidget *focus = QApplication::focusWidget();
        // Asked before the workspace is cleared and hidden, as either step may already move the
        // focus.
        const bool focusLeaves =
            m_views->currentWidget() == m_workspace && focus && m_workspace->isAncestorOf(focus);
        m_workspace->clearKit();
        m_views->setCurrentWidget(m_library);
        // else the focus goes on to the next control of the window, the sidebar's
        if (focusLeaves && isVisible())
            setFocus();
        return;
    }
    m_workspace->showKit(*kit);
    // Noted before the switch. This also runs when the lists change, and taking the focus each
    // time would interrupt typing in the workspace.
    const bool entering = m_views->currentWidget() != m_workspace;
    m_views->setCurrentWidget(m_workspace);
    if (entering && isVisible())
        setFocus(); // the keys stay with the page when the library's focused widget hides
}

void KitPageBase::setKitCheckParts(QWidget *button, QWidget *hintLine)
{
    m_kitCheckButton = button;
    m_kitCheckHint = hintLine;
    m_toolbar->addAction(button);
    // Index 1 is between the toolbar at 0 and the body row.
    m_libraryLayout->insertWidget(1, hintLine);
    // Both parts stay hidden until showKitCheck() allows them.
    button->hide();
    hintLine->hide();
}

void KitPageBase::showKitCheck(bool enabled, bool panelOpen, const QSet<QString> &matchedKitIds)
{
    // Both pointers stay null on a page that never called setKitCheckParts().
    if (m_kitCheckButton)
        m_kitCheckButton->setVisible(enabled);
    // The hint line gives way while the panel is open.
    if (m_kitCheckHint)
        m_kitCheckHint->setVisible(enabled && !panelOpen);
    m_sections->setMatchedIds(matchedKitIds);
}

int KitPageBase::leastWidth() const
{
    // the toolbar's minimum is its tightest form once fitted; its hint is the form shown
    return m_toolbar->minimumWidth() > 0 ? m_toolbar->minimumWidth()
                                         : m_toolbar->minimumSizeHint().width();
}

void KitPageBase::addCompactingButton(QToolButton *button)
{
    // The order of the calls is the order in which the labels give way.
    m_compacting.append(button);
    fitToolbar();
}

void KitPageBase::setFullFormToolTip(QToolButton *button, const QString &toolTip)
{
    // Stored in either form; setLabelShown() brings it back once there is room for the label.
    button->setProperty(kFullFormToolTip, toolTip);
    if (button->toolButtonStyle() != Qt::ToolButtonIconOnly)
        button->setToolTip(toolTip);
}

void KitPageBase::setSearchWidth(int width)
{
    m_searchWidth = width;
    fitToolbar();
}

void KitPageBase::setLabelShown(QToolButton *button, bool shown)
{
    button->setToolButtonStyle(shown ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // the words stay with the icon: on hover and for screen readers
    button->setToolTip(shown ? button->property(kFullFormToolTip).toString() : button->text());
    button->setAccessibleName(button->text());
}

void KitPageBase::fitToolbar()
{
    // Changing the forms below can resize the toolbar, and the event filter would then start
    // another fit inside this one.
    if (m_fitting)
        return;
    const QScopedValueRollback guard(m_fitting, true);
    const auto compact = [](const QToolButton *button) {
        return button->toolButtonStyle() == Qt::ToolButtonIconOnly;
    };
    // What gives way, in order: the view switch's labels (its icons say enough), then the
    // page's own labels in the order given; after them the search field narrows. The
    // labelled add button never gives way.
    QList<QList<QToolButton *>> steps{{m_viewSwitch->gridButton(), m_viewSwitch->listButton()}};
    for (QToolButton *button : m_compacting)
        steps.append({button});
    // The forms before any trial, to tell at the end whether the outcome differs; the trials in
    // between don't count.
    QList<bool> before;
    for (const auto &step : steps)
        before.append(compact(step.first()));
    QLabel *title = m_toolbar->findChild<QLabel *>(u"toolbarTitle"_s);
    // Applies one form and returns the width it needs. Steps below `dropped` show icons alone:
    // with 1, the view switch loses its labels and the page's first compacting button keeps its
    // own.
    const auto showForm = [&](qsizetype dropped, int searchWidth, bool count) {
        for (qsizetype i = 0; i < steps.size(); ++i) {
            for (QToolButton *button : steps[i])
                setLabelShown(button, i >= dropped);
        }
        m_search->setFixedWidth(searchWidth);
        count = count && !m_subtitle.isEmpty();
        m_toolbar->setSubtitle(count ? std::optional(m_subtitle) : std::nullopt);
        if (title)
            title->setToolTip(count ? QString() : m_subtitle);
        // the cached hints of the layouts lag behind a button that just changed its form
        m_viewSwitch->layout()->invalidate();
        m_viewSwitch->updateGeometry();
        // The layout is redone at once, so that the hint returned belongs to this form and not to
        // the one before.
        m_toolbar->layout()->invalidate();
        m_toolbar->layout()->activate();
        return m_toolbar->minimumSizeHint().width();
    };
    // The layouts around may give the toolbar as little as its tightest form needs; the form
    // shown is the fullest that fits the width it got. After the labels the count beside the
    // title goes (the title's tooltip keeps it), and only then the search field narrows.
    const int least = std::max(kLeastSearchWidth, m_search->leastWidth());
    // The tightest form is measured first and set as the minimum before the width is read, as a
    // new minimum can itself widen the toolbar.
    m_toolbar->setMinimumWidth(showForm(steps.size(), least, false));
    const int room = m_toolbar->width();
    // The full form gives the field its set width, or more where the hint needs it.
    const int searchWidth = std::max(m_searchWidth, m_search->widthShowingHint());
    qsizetype dropped = 0;
    int need = showForm(0, searchWidth, true);
    // Drops one step at a time and stops at the first form that fits: needs of 900, 850 and 790 in
    // a room of 800 end with two steps dropped.
    while (need > room && dropped < steps.size())
        need = showForm(++dropped, searchWidth, true);
    if (need > room)
        need = showForm(dropped, searchWidth, false);
    // The search field takes up the shortfall: 250 wide, with a need of 840 in 800, it becomes
    // 210, but never less than `least`.
    if (need > room)
        showForm(dropped, std::max(least, searchWidth - (need - room)), false);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Each step's buttons change together, so its first one speaks for them.
        if (before[i] != compact(steps[i].first())) {
            refreshIcons(); // a page may show another icon without the label
            break;
        }
    }
}

bool KitPageBase::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched; it goes on to the toolbar as usual.
    if (watched == m_toolbar && event->type() == QEvent::Resize)
        fitToolbar();
    return QWidget::eventFilter(watched, event);
}

void KitPageBase::focusSearch()
{
    // The search field of the face on show; the other one is hidden and could not take the keys.
    auto *field = m_views->currentWidget() == m_workspace ? m_pane->searchField() : m_search;
    field->lineEdit()->setFocus(Qt::ShortcutFocusReason);
}

void KitPageBase::refreshIcons()
{
    // An override calls this first and then adds the icons of its own buttons.
    m_viewSwitch->refreshIcons();
    m_empty->refreshIcons();
    m_pane->refreshIcons();
}

void KitPageBase::changeEvent(QEvent *event)
{
    // a theme change recolours the painted icons
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

} // namespace dazz
