/*
 * Builds the projects tab and keeps it in step with the kit list, the stored layout, the feature
 * flags, the language and the theme. The constructor makes and connects the widgets once; a change
 * in one of those sources then leads to render(), which reads them all again and sets texts,
 * icons, the visible page, the badge and the hint. Taps go the other way: search and sort to the
 * bloc, opening and creating kits to the flow. A new state comes back through the bloc's listener.
 */
#include "mobile/projects/tab_projects.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/list_preferences.h"
#include "blocs/projects_bloc.h"
#include "desktop/projects/kit_sections_model.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/projects/hint_bubble.h"
#include "mobile/projects/mobile_kit_delegate.h"
#include "mobile/projects/mobile_kit_sections_view.h"
#include "mobile/projects/mobile_tab_parts.h"
#include "mobile/projects/projects_sort_sheet.h"
#include "mobile/projects/tab_search_field.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_tab_shell.h"
#include "mobile/widgets/pull_to_reveal_scroll_view.h"
#include "services/feature_flags.h"
#include "services/person_tags_view.h"
#include "services/projects_flow.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/feature_flag_source.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The kit-check hint's place over the kits: below the search field, its pointer at the field's
// camera button.
constexpr int kKitCheckHintTop = 54;
constexpr int kKitCheckHintRight = 8;
constexpr int kKitCheckHintPointer = 19;

// The parameters are copied into the coroutine's frame and so last across the co_await, which the
// captures of a temporary lambda would not. Tapping the order that is already current also reaches
// onSortChanged.
QCoro::Task<> pickSort(QPointer<QWidget> from,
                       ProjectsBloc *bloc,
                       ProjectSortType current,
                       LocaleService *locale,
                       Clock *clock)
{
    const std::optional<ProjectSortType> picked =
        co_await ProjectsSortBottomSheet::show(from, current, locale->localizations(), *clock);
    // the tab goes before the kit list, so a live tab means a live list
    if (picked && from)
        bloc->onSortChanged(*picked);
}

} // namespace

// m_loading is made from m_body, so the class must declare m_body first: members are initialised
// in declaration order, not in the order of this list.
TabProjects::TabProjects(TabProjectsServices services, QWidget *parent)
    : MobileTabBase(parent)
    , m_services(services)
    , m_appBar(new MobileAppBar(true, this))
    , m_body(new QStackedWidget(this))
    , m_loading(mobileLoadingView(m_body))
    , m_model(new KitSectionsModel(this))
    , m_list(new MobileKitSectionsView)
{
    setObjectName(u"tabProjects"_s);
    const AppLocalizations &l10n = m_services.locale.localizations();
    m_layoutButton = m_appBar->addAction(u"layoutButton"_s, u"grid_view"_s);
    m_sortButton = m_appBar->addAction(u"sortButton"_s, u"sort"_s);
    m_filterButton = m_appBar->addAction(u"filterButton"_s, u"filter_list"_s);
    // A child of the filter button outside any layout, hence the fixed size and position; it
    // disappears with the button.
    m_badge = new QLabel(m_filterButton);
    m_badge->setObjectName(u"filterBadge"_s);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(16, 16);
    m_badge->move(22, 2);
    setSurface(m_badge, u"countBadge"_s);
    setTextRole(m_badge, TextRole::LabelSmall);
    m_badge->hide();

    // Also sets m_emptyTitle, m_emptyText, m_emptyAdd and m_emptyLink, which render() uses without
    // a null check.
    m_empty = makeEmptyView();

    m_list->setSectionsModel(m_model);
    attachKitSources(*m_list, m_services.personTags);
    PersonTagsView *tags = &m_services.personTags;
    // Only starting values: render() decides the tag search text and the kit check button again
    // each time.
    m_search = new TabSearchField(
        l10n, tags->isEnabled() ? l10n.tagsSearchKits() : QString(), isOn(kKitCheckFlag));
    m_pull = new PullToRevealScrollView(m_search, TabSearchField::kHeight, m_list, m_body);

    m_body->addWidget(m_loading);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_pull);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);

    // The button and the hint are children of the tab but not in its layout, so they float over
    // the body and have to be placed by hand.
    m_fab = mobileFab(u"addKitButton"_s, this);
    m_kitCheckHint = new HintBubble(kKitCheckHintPointer, this);
    m_kitCheckHint->hide();
    connect(m_kitCheckHint, &HintBubble::gotIt, this, [this] { markKitCheckHintSeen(); });

    // The shell is looked up at the click, and without one the menu button does nothing.
    connect(m_appBar, &MobileAppBar::menuClicked, this, [this] {
        if (MobileTabShell *shell = MobileTabShell::of(this))
            shell->openDrawer();
    });
    connect(m_layoutButton, &QToolButton::clicked, this, [this] { toggleLayout(); });
    connect(m_sortButton, &QToolButton::clicked, this, [this] {
        fireAndForget(pickSort(QPointer<QWidget>(this),
                               &m_services.bloc,
                               m_services.bloc.sortType(),
                               &m_services.locale,
                               &m_services.clock),
                      u"sort sheet"_s);
    });
    // a flow without a filters page gets no filter button
    if (!m_services.flow.listFilters())
        m_filterButton->hide();
    // Connected even when the button is hidden, so the filters page is asked for again at the
    // click and may be null.
    connect(m_filterButton, &QToolButton::clicked, this, [this] {
        if (ProjectsListFilters *filters = m_services.flow.listFilters())
            fireAndForget(filters->changeListFilters(QPointer<QWidget>(this), &m_services.bloc),
                          u"filters page"_s);
    });
    connect(m_fab, &QPushButton::clicked, this, [this] { create(u"fab"_s); });
    connect(m_search, &TabSearchField::textChanged, this, [this](const QString &text) {
        m_services.bloc.onSearchTextChanged(text);
    });
    // Using the button counts as having seen the hint, even when no kit check can start. The test
    // is needed because calling an empty std::function throws.
    connect(m_search, &TabSearchField::kitCheckRequested, this, [this] {
        markKitCheckHintSeen();
        if (m_services.starts.kitCheck)
            m_services.starts.kitCheck(this);
    });
    connect(m_list, &MobileKitSectionsView::kitActivated, this, [this](const QModelIndex &index) {
        if (const KitRowValues *kit = m_model->kitAt(index))
            m_services.flow.openProject(this, kit->kit);
    });
    connect(&m_services.locale, &LocaleService::changed, this, [this] { render(); });
    // the flags answer after the tab is built (just after a sign-in) and change on a refresh
    if (const auto *live = dynamic_cast<const FeatureFlags *>(m_services.flags))
        connect(live, &FeatureFlags::changed, this, [this] { render(); });
    // This is not a Qt connection and does not end with the tab by itself; the destructor cancels
    // it.
    m_subscription = m_services.bloc.listen([this](const ProjectsState &) { render(); });
    // Has to come last: it runs render(), which touches nearly all the widgets made above.
    finishBuilding(m_fab);
}

TabProjects::~TabProjects()
{
    // Cancelled while the members and child widgets still exist, so a late state cannot call
    // render() on a half-destroyed tab.
    m_subscription.cancel();
}

// Without a flag source every flag counts as off.
bool TabProjects::isOn(QStringView flag) const
{
    return m_services.flags && m_services.flags->isOn(flag.toString());
}

// Called from the hint's own button and from the kit check button. Without a store, or once the
// hint is seen, it returns early and neither writes nor renders. The write is not waited for;
// render() asks the store again whether to show the hint.
void TabProjects::markKitCheckHintSeen()
{
    DazzSharedPreferences *hints = m_services.hints;
    if (!hints || hints->kitCheckHintSeen())
        return;
    fireAndForget(hints->setKitCheckHintSeen(), u"kit check hint seen"_s);
    render();
}

void TabProjects::placeHint()
{
    // The hint is the tab's child, not the body's, so the body's top is added: a body starting at
    // 56 puts the hint at 110.
    m_kitCheckHint->place(m_body->y() + kKitCheckHintTop, kKitCheckHintRight);
}

void TabProjects::resizeEvent(QResizeEvent *event)
{
    MobileTabBase::resizeEvent(event);
    placeHint();
}

QWidget *TabProjects::makeEmptyView()
{
    auto *view = new QWidget(m_body);
    view->setObjectName(u"emptyProjects"_s);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto *picture = new QLabel(view);
    setThemedIcon(picture, u"picture"_s, Tone::Outline, 96);
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    m_emptyTitle = new QLabel(view);
    m_emptyTitle->setObjectName(u"emptyTitle"_s);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    setTextRole(m_emptyTitle, TextRole::TitleLarge);
    layout->addWidget(m_emptyTitle);
    m_emptyText = new QLabel(view);
    m_emptyText->setObjectName(u"emptyText"_s);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    setTone(m_emptyText, Tone::Muted);
    layout->addWidget(m_emptyText);
    m_emptyAdd = new QPushButton(view);
    m_emptyAdd->setObjectName(u"emptyAddButton"_s);
    setButtonVariant(m_emptyAdd, ButtonVariant::Primary);
    layout->addWidget(m_emptyAdd, 0, Qt::AlignHCenter);
    m_emptyLink = new QPushButton(view);
    setThemedIcon(m_emptyLink, u"link"_s, Tone::Primary, 20);
    m_emptyLink->setObjectName(u"emptyLinkButton"_s);
    setButtonVariant(m_emptyLink, ButtonVariant::Text);
    layout->addWidget(m_emptyLink, 0, Qt::AlignHCenter);
    // With a stretch of 1 above and 2 below, the content sits above the middle: of 300 spare
    // pixels, 100 go above it and 200 below.
    layout->addStretch(2);
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] { create(u"empty_state"_s); });
    connect(m_emptyLink, &QPushButton::clicked, this, [this] { create(u"empty_state_link"_s); });
    return view;
}

// The shared end of the add button and the empty page's two buttons; `source` tells the flow which
// was pressed. The guarded pointer turns null if the tab is deleted while the creation is still
// running.
void TabProjects::create(const QString &source)
{
    fireAndForget(m_services.flow.createProject(QPointer<QObject>(this), false, source),
                  u"new kit"_s);
}

// Read from the page on show, so it tells what the last render() chose, not what the bloc holds
// now.
QString TabProjects::shownState() const
{
    if (m_body->currentWidget() == m_loading)
        return u"loading"_s;
    return m_body->currentWidget() == m_empty ? u"empty"_s : u"kits"_s;
}

void TabProjects::toggleLayout()
{
    // With nothing stored the layout counts as rows, so the first press stores true. render()
    // reads the value with the same default, and the two must agree or that press would seem to do
    // nothing.
    const bool grid = m_services.preferences.storedGridViewForTabProjects().value_or(false);
    // the layout is only recorded as a property of a product-analytics client, which this
    // build does not have, so nothing is sent
    m_services.preferences.setGridViewEnabledForTabProjects(!grid);
    render();
}

// Keeps no copy of what it reads, so the callers need not say what changed. Texts are set for
// hidden pages too, so a page is ready when it is switched to.
void TabProjects::render()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    m_appBar->setTitle(l10n.projects());
    m_sortButton->setToolTip(l10n.sort());
    m_sortButton->setAccessibleName(l10n.sort());
    m_filterButton->setAccessibleName(l10n.filters());
    m_emptyTitle->setText(l10n.projectsEmptyTitle());
    m_emptyText->setText(l10n.projectsEmptyBody());
    m_emptyAdd->setText(l10n.projectsEmptyAdd());
    m_emptyLink->setText(l10n.canvasSizesAddFromLink());
    m_emptyLink->setVisible(isOn(kKitAutofillFlag));
    m_search->retranslate(l10n,
                          m_services.personTags.isEnabled() ? l10n.tagsSearchKits() : QString());

    const bool grid = m_services.preferences.storedGridViewForTabProjects().value_or(false);
    // the icon shows the layout a press switches to
    setThemedIcon(m_layoutButton, grid ? u"view_list"_s : u"grid_view"_s, Tone::Default, 24);
    // white on the primary colour, in either theme
    m_emptyAdd->setIcon(
        QIcon(iconPixmap(u"add"_s, appliedTheme().colors.onPrimary, 20, devicePixelRatioF())));
    m_list->setGridMode(grid);

    // Stays 0 while loading and on the empty page, which hides the badge there.
    int filters = 0;
    const ProjectsState &state = m_services.bloc.state();
    if (std::holds_alternative<ProjectsLoading>(state)) {
        m_body->setCurrentWidget(m_loading);
    } else if (std::holds_alternative<ProjectsEmpty>(state)) {
        m_body->setCurrentWidget(m_empty);
    } else {
        // Reached for whatever is neither loading nor empty. std::get throws on any other
        // alternative, so a new kind of state needs its own branch above.
        const auto &available = std::get<ProjectsAvailable>(state);
        // The model is filled before the page is switched to, so the list does not come up with
        // the previous sections.
        m_model->setSections(available.sectionsWithProjects, l10n);
        if (available.filtersApplied)
            filters = available.filtersApplied->numberOfAppliedFilters();
        m_body->setCurrentWidget(m_pull);
    }
    m_search->setKitCheckShown(isOn(kKitCheckFlag));
    // Must follow the page switch, as it tests the current page. Tested earlier, the render that
    // first brings up the kits would still find the loading page and leave the hint hidden.
    const bool hint = m_services.hints && !m_services.hints->kitCheckHintSeen()
                      && isOn(kKitCheckFlag) && m_body->currentWidget() == m_pull;
    m_kitCheckHint->setTexts(
        l10n.kitCheckHintTitle(), l10n.kitCheckHintText(), l10n.kitCheckHintGotIt());
    m_kitCheckHint->setVisible(hint);
    if (hint)
        placeHint();
    m_badge->setText(QString::number(filters));
    m_badge->setVisible(filters > 0);
    renderMobileFab(*m_fab, l10n.addProject(), m_services.flow.canEdit());
    // Placing also raises the button, so it ends above its siblings, including widgets created
    // after it.
    placeMobileFab(*m_fab, *this);
}

} // namespace dazz
