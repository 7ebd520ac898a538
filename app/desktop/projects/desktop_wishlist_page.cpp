/*
 * Feeds the shared kit page with the wish list. The cubit holds the state: search text and layout
 * choices go to it through searchChanged() and gridChosen(), and its states come back through
 * render(), which fills the kit model, the counts and the body. The constructor builds the
 * toolbar, subscribes, starts the cubit and follows the selection last; the destructor cancels the
 * subscriptions before it closes the cubit. A canvas-sizes button comes and goes with the feature
 * flags, in a toolbar slot that stays in place.
 */
#include "desktop/projects/desktop_wishlist_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "blocs/wishlists_cubit.h"
#include "desktop/canvas_sizes/canvas_sizes_entry.h"
#include "desktop/projects/desktop_projects_list_pane.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/kit_sections_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_route.h"
#include "services/analytics_manager.h"
#include "services/canvas_sizes/canvas_picture.h"
#include "services/feature_flags.h"
#include "services/person_tags_view.h"
#include "services/projects_flow.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"
#include "widgets/desktop_search_field.h"
#include "widgets/desktop_toolbar.h"

using namespace Qt::StringLiterals;

namespace dazz {

// m_cubit is built from m_personTags and the base's m_kits, so m_personTags has to stay declared
// before it in the class.
DesktopWishlistPage::DesktopWishlistPage(UserScope &scope,
                                         LocaleService &locale,
                                         DesktopInspectorFactory inspector,
                                         QWidget *parent)
    : KitPageBase(scope, std::move(inspector), {true, 250, u"heart_outline"_s}, parent)
    , m_personTags(scope.get<PersonTagsView>())
    , m_locale(locale)
    , m_cubit(std::make_unique<WishlistsCubit>(m_kits, m_personTags, scope.get<ListPreferences>()))
    , m_scope(scope)
    , m_canvasSlot(new QHBoxLayout)
    , m_add(new QPushButton(m_toolbar))
{
    setObjectName(u"wishlistPage"_s);
    m_search->setObjectName(u"wishlistSearch"_s);
    m_empty->setObjectName(u"emptyWishlist"_s);
    // The slot is a toolbar action even while empty, so a button that arrives later lands right
    // after the search field.
    auto *canvas = new QWidget(m_toolbar);
    canvas->setLayout(m_canvasSlot);
    m_canvasSlot->setContentsMargins(0, 0, 0, 0);
    m_add->setObjectName(u"addToWishlist"_s);
    setButtonVariant(m_add, ButtonVariant::Primary);
    connect(m_add, &QPushButton::clicked, this, [this] { addKit(); });
    followCanvasSizesFlag();
    if (scope.isRegistered<FeatureFlags>()) {
        connect(&scope.get<FeatureFlags>(), &FeatureFlags::changed, this, [this] {
            followCanvasSizesFlag();
        });
    }
    m_toolbar->addAction(m_search);
    m_toolbar->addAction(canvas);
    m_toolbar->addAction(m_viewSwitch);
    m_toolbar->addAction(m_add);

    // A new language needs both: renderTexts() sets the fixed labels, render() the texts that
    // carry counts and the model's localizations.
    connect(&m_locale, &LocaleService::changed, this, [this] {
        renderTexts();
        render();
    });
    m_cubitSubscription = m_cubit->listen([this](const WishlistsTabState &) {
        render();
        // The selected kit may have changed or left the list, so the workspace is looked up again
        // as well.
        renderSelection();
    });
    // replays the stored layout at once
    m_gridSubscription = m_cubit->gridViewEnabled().listen([this](const bool &grid) {
        m_viewSwitch->setGrid(grid);
        m_sections->setGridMode(grid);
    });
    // Started after both listeners are in place, so they hear the first states it produces.
    m_cubit->watchAllStarted();
    renderTexts();
    render();
    // Last, because it ends in refreshIcons(), which here needs m_add and the finished toolbar.
    startFollowingSelection();
}

void DesktopWishlistPage::followCanvasSizesFlag()
{
    const bool wanted = desktopCanvasSizesOn(m_scope) && m_scope.isRegistered<CanvasSizesSources>();
    // The right side reads "a button exists", so repeated flag signals neither add a second button
    // nor delete a missing one.
    if (wanted == !m_canvasButton.isNull())
        return;
    if (wanted) {
        addCanvasSizesButton(m_scope.get<CanvasSizesSources>());
    } else {
        // Deleting the button also takes it out of the slot and nulls the QPointer, which lets the
        // next call see that it is gone.
        delete m_canvasButton.data();
    }
    // a narrower search leaves room for the button
    setSearchWidth(wanted ? 208 : 250);
}

void DesktopWishlistPage::addCanvasSizesButton(CanvasSizesSources sources)
{
    QToolButton *button = desktopCanvasSizesButton(m_locale, this);
    m_canvasButton = button;
    m_canvasSlot->addWidget(button);
    QPointer<DesktopWishlistPage> page(this);
    // The sources are this call's own copy. The check may be asked after the page has gone, so it
    // holds a QPointer and not a bare `this`.
    sources.mounted = [page] { return !page.isNull(); };
    connect(button, &QToolButton::clicked, this, [this, sources] {
        fireAndForget(startDesktopCanvasSizes(
                          this,
                          desktopCanvasPictureSources(sources),
                          m_locale,
                          [](const QString &source) {
                              AnalyticsManager::instance().canvasSizesOpened(source);
                          },
                          presentDesktopCanvasSizesDialog),
                      u"the canvas sizes dialog"_s);
    });
}

DesktopWishlistPage::~DesktopWishlistPage()
{
    // Closing the cubit must find no listener left that would render a page being destroyed.
    m_cubitSubscription.cancel();
    m_gridSubscription.cancel();
    m_cubit->close();
}

void DesktopWishlistPage::renderTexts()
{
    const auto &l10n = m_locale.localizations();
    setPageTexts({l10n.wishlist(),
                  l10n.addToWishlist(),
                  l10n.noWishlistItemsYet(),
                  l10n.noMatchingWishlistItems(),
                  m_personTags.isEnabled() ? l10n.tagsSearchWishlist() : l10n.searchWishlist()});
    m_add->setText(l10n.addToWishlist());
    m_add->setAccessibleName(l10n.addToWishlist());
    // setPageTexts() fitted the toolbar with the old add label; the new one may be wider.
    fitToolbar();
}

void DesktopWishlistPage::render()
{
    const auto &l10n = m_locale.localizations();
    const auto &state = m_cubit->state();
    const auto *available = std::get_if<WishlistsAvailable>(&state);
    // Counts what the search leaves: with 12 wishes and 3 matches the subtitle counts 3, while the
    // narrow list's hint can still say 12.
    const int shown = available ? int(available->wishlistProjects.size()) : 0;
    setToolbarSubtitle(l10n.itemsCount(shown));
    // the whole wish list, not what the search leaves
    m_pane->setSearchHint(m_personTags.isEnabled()
                              ? l10n.tagsSearchWishlist()
                              : l10n.filterWishlist(int(m_kits.wishlistItems().size())));
    // A state without kits empties the model, so no old rows stay behind the spinner or the empty
    // view.
    m_model->setKits(available ? available->wishlistProjects : QList<Project>(), l10n);
    // Available with no kits means the search found nothing; a wish list with no items has its own
    // state, and anything else counts as loading.
    if (available)
        showBody(shown == 0 ? Body::NoMatches : Body::Kits);
    else
        showBody(std::holds_alternative<WishlistsEmpty>(state) ? Body::Empty : Body::Loading);
}

void DesktopWishlistPage::searchChanged(const QString &text)
{
    m_cubit->onSearchTextChanged(text);
}

void DesktopWishlistPage::gridChosen(bool grid)
{
    // The cubit is told to toggle, not which layout to take, so choosing the layout already shown
    // must not reach it.
    if (grid != m_cubit->gridViewEnabled().value())
        m_cubit->onGridViewModeToggle();
    // Read back from the cubit, so the switch shows the layout in force even when nothing was
    // toggled.
    m_viewSwitch->setGrid(m_cubit->gridViewEnabled().value());
}

void DesktopWishlistPage::refreshIcons()
{
    KitPageBase::refreshIcons();
    m_add->setIcon(addIconOnPrimary(devicePixelRatioF()));
}

} // namespace dazz
