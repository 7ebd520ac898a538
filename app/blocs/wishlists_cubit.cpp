/*
 * Filters and sorts the wishlist for display. A new list, a changed search text and a change of
 * the person's tags lead to emitFilteredAndSortedProjects, which picks the state to emit. The
 * search text is kept between calls, so a later list is narrowed by it too. The grid choice runs
 * separately, through the preferences and its own subject.
 */
#include "blocs/wishlists_cubit.h"

#include <algorithm>

#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "blocs/projects_bloc.h"
#include "services/person_tags_view.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString toString(const WishlistsTabState &state)
{
    if (std::holds_alternative<WishlistsLoading>(state))
        return u"WishlistsTabState.loading()"_s;
    if (std::holds_alternative<WishlistsEmpty>(state))
        return u"WishlistsTabState.empty()"_s;
    const auto &available = std::get<WishlistsAvailable>(state);
    QStringList names;
    for (const auto &project : available.wishlistProjects)
        names.append(project.projectName().value_or(QString()));
    return u"WishlistsTabState.projectsAvailable(wishlistProjects: ["_s + names.join(u", "_s)
           + u"], isLoading: "_s + (available.isLoading ? u"true"_s : u"false"_s) + u')';
}

WishlistsCubit::WishlistsCubit(KitListSource &source,
                               PersonTagsView &personTags,
                               ListPreferences &preferences)
    : StateHolder<WishlistsTabState>(WishlistsLoading{})
    , m_source(source)
    , m_personTags(personTags)
    , m_preferences(preferences)
    , m_gridViewEnabled(preferences.isGridViewEnabledForWishList())
{
    m_tagsSubscription = m_personTags.listenChanges([this] {
        // Tags matter only to a list already shown: while loading there is none to filter, and an
        // empty wishlist has nothing to match.
        if (std::holds_alternative<WishlistsAvailable>(state()))
            emitFilteredAndSortedProjects(m_source.wishlistItems());
    });
}

WishlistsCubit::~WishlistsCubit() = default;

void WishlistsCubit::watchAllStarted()
{
    // Cancelled first, so calling this again leaves one subscription rather than two.
    m_wishlistSubscription.cancel();
    m_wishlistSubscription = m_source.listenWishlistItems(
        [this](const QList<Project> &wishlist) { emitFilteredAndSortedProjects(wishlist); });
    // the stream does not replay; a cubit made after the first list starts from it
    if (m_source.hasWishlistItems())
        emitFilteredAndSortedProjects(m_source.wishlistItems());
}

void WishlistsCubit::onSearchTextChanged(const QString &text)
{
    m_searchText = text;
    emitFilteredAndSortedProjects(m_source.wishlistItems());
}

void WishlistsCubit::onGridViewModeToggle()
{
    const bool next = !m_gridViewEnabled.value();
    m_preferences.setGridViewEnabledForWishList(next);
    m_gridViewEnabled.add(next);
}

void WishlistsCubit::close()
{
    // Both sources are silenced before the holder closes, so their callbacks cannot emit into a
    // closed one.
    m_wishlistSubscription.cancel();
    m_tagsSubscription.cancel();
    StateHolder::close();
}

void WishlistsCubit::emitFilteredAndSortedProjects(const QList<Project> &wishlist)
{
    // Empty means no wishlist items and no search. A search that matches none of 3 items still
    // gives WishlistsAvailable, with 0 projects.
    if (wishlist.isEmpty() && m_searchText.isEmpty()) {
        emit(WishlistsEmpty{});
        return;
    }
    QList<Project> kept;
    if (m_searchText.isEmpty()) {
        kept = wishlist;
    } else {
        // Both the query and the names are lowered, so "SKY" finds "Night sky".
        const auto query = m_searchText.toLower();
        // Looked up once, before the loop, since the matching tags are the same for the whole
        // list.
        const auto taggedLike = m_personTags.idsNamedLike(query);
        for (const auto &project : wishlist) {
            // A nameless item matches by its tags only.
            const bool matches =
                (project.projectName() && project.projectName()->toLower().contains(query))
                || hasTagAmong(project, taggedLike);
            if (matches)
                kept.append(project);
        }
    }
    // Sorts the local copy, so the caller's list keeps its order.
    ProjectsBloc::sortByName(kept);
    emit(WishlistsAvailable{std::move(kept), false});
}

} // namespace dazz
