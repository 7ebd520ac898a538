/*
 * Builds the wishlist tab as a stack of three pages (loading, empty, kits) and keeps it in step
 * with the cubit's state, the language, the feature flags and the text scale. State, grid mode and
 * language changes go through render(), which refreshes the existing widgets. A new scale or new
 * flags go through rebuildHeader(), which replaces the action rows, the header and the pull view
 * but keeps the one kit list. Taps travel the other way, through trigger() and the connected
 * lambdas to the cubit, the projects flow or the feature starts.
 */
#include "mobile/wishlist/tab_wishlist.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/wishlists_cubit.h"
#include "desktop/projects/kit_sections_model.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/projects/mobile_kit_delegate.h"
#include "mobile/projects/mobile_kit_sections_view.h"
#include "mobile/projects/mobile_tab_parts.h"
#include "mobile/projects/tab_search_field.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_tab_shell.h"
#include "mobile/widgets/pull_to_reveal_scroll_view.h"
#include "mobile/widgets/text_scale.h"
#include "services/feature_flags.h"
#include "services/person_tags_view.h"
#include "services/projects_flow.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"
#include "utils/feature_flag_source.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

// m_list starts without a parent; the pull view made in rebuildHeader() takes it in.
TabWishlist::TabWishlist(TabWishlistServices services, QWidget *parent)
    : MobileTabBase(parent)
    , m_services(services)
    , m_actions(wishlistActions(services.flags))
    , m_appBar(new MobileAppBar(true, this))
    , m_body(new QStackedWidget(this))
    , m_loading(mobileLoadingView(m_body))
    , m_empty(new QWidget(m_body))
    , m_model(new KitSectionsModel(this))
    , m_list(new MobileKitSectionsView)
{
    setObjectName(u"tabWishlist"_s);
    m_layoutButton = m_appBar->addAction(u"layoutButton"_s, u"grid_view"_s);

    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    // the action row goes on top, made by rebuildHeader
    emptyLayout->addStretch(1);
    auto *picture = new QLabel(m_empty);
    setThemedIcon(picture, u"favorite_border"_s, Tone::Outline, 140);
    picture->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(picture);
    emptyLayout->addSpacing(30);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(u"emptyText"_s);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setContentsMargins(24, 0, 24, 0);
    setTextRole(m_emptyText, TextRole::TitleLarge);
    setTone(m_emptyText, Tone::Muted);
    emptyLayout->addWidget(m_emptyText);
    // a fifth of the height below lifts the group above the middle
    emptyLayout->addStretch(1);
    // Integer division gives 168 pixels, the same for every window height.
    emptyLayout->addSpacing(844 / 5);

    m_list->setSectionsModel(m_model);
    m_list->setHeadersShown(false);
    m_list->kitDelegate().setRowBackground(false);
    attachKitSources(*m_list, m_services.personTags);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_empty);
    // Has to come before anything that can call render(), which uses m_header and m_pull without a
    // null check.
    rebuildHeader();
    // from the event loop: the change may come in the middle of Qt's walk over all widgets
    new TextScaleWatcher(this, [this] {
        // Several changes before the event loop runs again lead to one rebuild. The timer has the
        // tab as its context, so it does nothing once the tab is gone.
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuildHeader();
        });
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);
    m_fab = mobileFab(u"addWishButton"_s, this);

    connect(m_appBar, &MobileAppBar::menuClicked, this, [this] {
        if (MobileTabShell *shell = MobileTabShell::of(this))
            shell->openDrawer();
    });
    connect(m_layoutButton, &QToolButton::clicked, this, [this] {
        m_services.cubit.onGridViewModeToggle();
    });
    connect(m_fab, &QPushButton::clicked, this, [this] {
        fireAndForget(m_services.flow.createProject(QPointer<QObject>(this), true, u"fab"_s),
                      u"new wishlist item"_s);
    });
    connect(m_list, &MobileKitSectionsView::kitActivated, this, [this](const QModelIndex &index) {
        // An index for which the model has no kit is ignored.
        if (const KitRowValues *kit = m_model->kitAt(index))
            m_services.flow.openProject(this, kit->kit);
    });
    connect(&m_services.locale, &LocaleService::changed, this, [this] { render(); });
    // the flags answer after the tab is built (just after a sign-in) and change on a refresh
    if (const auto *live = dynamic_cast<const FeatureFlags *>(m_services.flags))
        connect(live, &FeatureFlags::changed, this, [this] { followFlags(); });
    m_state = m_services.cubit.listen([this](const WishlistsTabState &) { render(); });
    m_grid = m_services.cubit.gridViewEnabled().listen([this](const bool &) { render(); });
    finishBuilding(m_fab);
}

// Starts the cubit before the tab is built, then hands the tab the shared services together with a
// reference to this cubit.
TabWishlistWithBloc::TabWishlistWithBloc(KitListSource &source,
                                         ListPreferences &preferences,
                                         TabWishlistServicesBase services,
                                         QWidget *parent)
    : QWidget(parent)
    , m_cubit(std::make_unique<WishlistsCubit>(source, services.personTags, preferences))
{
    m_cubit->watchAllStarted();
    m_tab = new TabWishlist(TabWishlistServices{services, *m_cubit}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tab);
}

// Left to ~QWidget, the tab would be deleted as a child only after the m_cubit member was
// destroyed, while its destructor still has subscriptions to cancel.
TabWishlistWithBloc::~TabWishlistWithBloc()
{
    // the tab reads the state holder
    delete m_tab;
    m_cubit->close();
}

// Both listeners capture this and call render(), so they end before the members go.
TabWishlist::~TabWishlist()
{
    m_grid.cancel();
    m_state.cancel();
}

bool TabWishlist::kitCheckOn() const
{
    return m_services.flags && m_services.flags->isOn(kKitCheckFlag.toString());
}

// Compares the kit check apart from the actions because it can change while they do not: with
// canvas sizes off the list is empty either way, yet the search field gains or loses its kit-check
// button. The rebuild is forced since the text scale is the same as before.
void TabWishlist::followFlags()
{
    QList<WishlistAction> actions = wishlistActions(m_services.flags);
    if (actions == m_actions && kitCheckOn() == m_headerKitCheck)
        return;
    m_actions = std::move(actions);
    rebuildHeader(true);
    render();
}

// Does nothing when the scale is unchanged, unless forced or called for the first time, when
// m_pull is still null. Otherwise it builds the new widgets first, carries over the search text,
// the revealed state and the current page, and then retires the old ones.
void TabWishlist::rebuildHeader(bool force)
{
    const double scale = textScaleOf(*this);
    if (m_pull && scale == m_textScale && !force)
        return;
    m_textScale = scale;
    // The header fixes its own height with the same function, so the pull view and the header
    // agree.
    const int height = WishlistHeader::heightFor(m_actions, scale);
    const AppLocalizations &l10n = m_services.locale.localizations();
    WishlistActionRow *emptyRow =
        m_actions.isEmpty() ? nullptr : new WishlistActionRow(m_actions, l10n, scale, m_empty);
    if (emptyRow) {
        connect(emptyRow, &WishlistActionRow::triggered, this, [this](WishlistAction a) {
            trigger(a);
        });
    }
    auto *emptyLayout = static_cast<QVBoxLayout *>(m_empty->layout());
    if (m_emptyActions) {
        // replaceWidget keeps the row's place at the top and returns the old layout item, which
        // the caller has to delete; the widget itself is dealt with below.
        if (emptyRow)
            delete emptyLayout->replaceWidget(m_emptyActions, emptyRow);
        else
            emptyLayout->removeWidget(m_emptyActions);
        // Out of the layout, the old row is still a child of m_empty until the event loop deletes
        // it, so it must be hidden now.
        m_emptyActions->hide();
        m_emptyActions->deleteLater();
    } else if (emptyRow) {
        emptyLayout->insertWidget(0, emptyRow);
    }
    m_emptyActions = emptyRow;
    m_headerKitCheck = kitCheckOn();
    // the typed search goes over to the new header
    const QString search = m_header ? m_header->searchField().edit()->text() : QString();
    auto *header = new WishlistHeader(
        m_actions, m_headerKitCheck, m_services.personTags.isEnabled(), l10n, scale);
    // Set before textChanged is connected, so the carried-over text is not reported to the cubit
    // as a new search.
    header->searchField().setText(search);
    if (WishlistActionRow *row = header->actionRow())
        connect(row, &WishlistActionRow::triggered, this, [this](WishlistAction a) { trigger(a); });
    connect(&header->searchField(),
            &TabSearchField::textChanged,
            this,
            [this](const QString &text) { m_services.cubit.onSearchTextChanged(text); });
    connect(&header->searchField(), &TabSearchField::kitCheckRequested, this, [this] {
        trigger(WishlistAction::kitCheck);
    });
    // a new scroll view for the new header
    PullToRevealScrollView *old = m_pull;
    // Read before the stack changes, since removing the current page would make the stack choose
    // another one.
    const bool shown = old && m_body->currentWidget() == old;
    m_header = header;
    // Adding m_list to the new view's layout also takes it away from the old view. This must
    // happen before the old view is deleted, or the list would be deleted with it as its child.
    m_pull = new PullToRevealScrollView(header, height, m_list, m_body);
    // a search in force stays in sight
    m_pull->setRevealed(old && old->isRevealed());
    m_body->addWidget(m_pull);
    if (shown)
        m_body->setCurrentWidget(m_pull);
    if (old) {
        // The old view lives until the event loop deletes it and would go on handling the list's
        // wheel and drag events.
        m_list->viewport()->removeEventFilter(old);
        m_body->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

QString TabWishlist::shownState() const
{
    if (m_body->currentWidget() == m_loading)
        return u"loading"_s;
    return m_body->currentWidget() == m_empty ? u"empty"_s : u"kits"_s;
}

// Kit check and canvas sizes do nothing when their start function is not set. The shop link leaves
// the switch and creates a wishlist item.
void TabWishlist::trigger(WishlistAction action)
{
    switch (action) {
    case WishlistAction::kitCheck:
        if (m_services.starts.kitCheck)
            m_services.starts.kitCheck(this);
        return;
    case WishlistAction::canvasSizes:
        if (m_services.starts.canvasSizes)
            m_services.starts.canvasSizes(this);
        return;
    case WishlistAction::shopLink:
        break;
    }
    // the source only goes into the analytics event: the editor opens as for any new item
    fireAndForget(m_services.flow.createProject(QPointer<QObject>(this), true, u"action_row"_s),
                  u"new wishlist item"_s);
}

// Reads all inputs afresh on each call, so it can run after any change and in any order. It relies
// on the header, the pull view and the add button being there already.
void TabWishlist::render()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    m_appBar->setTitle(l10n.wishlist());
    m_emptyText->setText(l10n.noWishlistItemsYet());
    m_header->retranslate(l10n, m_services.personTags.isEnabled());
    if (m_emptyActions)
        m_emptyActions->retranslate(l10n);
    const bool grid = m_services.cubit.gridViewEnabled().value();
    // The icon shows the mode a tap leads to: the list icon while the grid is on.
    setThemedIcon(m_layoutButton, grid ? u"view_list"_s : u"grid_view"_s, Tone::Default, 24);
    m_list->setGridMode(grid);
    const WishlistsTabState &state = m_services.cubit.state();
    if (std::holds_alternative<WishlistsLoading>(state)) {
        m_body->setCurrentWidget(m_loading);
    } else if (std::holds_alternative<WishlistsEmpty>(state)) {
        m_body->setCurrentWidget(m_empty);
    } else {
        // Runs on a language or grid change too, so the model gets the current localizations each
        // time. While loading or empty, the model keeps its former kits behind the other page.
        m_model->setKits(std::get<WishlistsAvailable>(state).wishlistProjects, l10n);
        m_body->setCurrentWidget(m_pull);
    }
    renderMobileFab(*m_fab, l10n.addToWishlist(), m_services.flow.canEdit());
    placeMobileFab(*m_fab, *this);
}

} // namespace dazz
