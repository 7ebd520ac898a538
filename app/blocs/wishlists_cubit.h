#pragma once

#include <variant>

#include <QList>
#include <QString>

#include "models/project.h"
#include "utils/state_holder.h"
#include "utils/subject.h"

namespace dazz {

class KitListSource;
class ListPreferences;
class PersonTagsView;

struct WishlistsLoading
{
    bool operator==(const WishlistsLoading &) const = default;
};

struct WishlistsEmpty
{
    bool operator==(const WishlistsEmpty &) const = default;
};

struct WishlistsAvailable
{
    QList<Project> wishlistProjects;
    bool isLoading = false;

    bool operator==(const WishlistsAvailable &other) const
    {
        return wishlistProjects == other.wishlistProjects;
    }
};

using WishlistsTabState = std::variant<WishlistsLoading, WishlistsEmpty, WishlistsAvailable>;

QString toString(const WishlistsTabState &state);

// The wishlist narrowed by the search text (name or tag label) and sorted by name, plus the
// grid or list layout choice. Each wishlist screen makes its own. UI thread only.
class WishlistsCubit final : public StateHolder<WishlistsTabState>
{
public:
    WishlistsCubit(KitListSource &source, PersonTagsView &personTags, ListPreferences &preferences);
    ~WishlistsCubit() override;

    void watchAllStarted();
    void onSearchTextChanged(const QString &text);
    void onGridViewModeToggle();

    const QString &searchText() const { return m_searchText; }

    BehaviorSubject<bool> &gridViewEnabled() { return m_gridViewEnabled; }

    void close() override;

private:
    void emitFilteredAndSortedProjects(const QList<Project> &wishlist);

    KitListSource &m_source;
    PersonTagsView &m_personTags;
    ListPreferences &m_preferences;
    QString m_searchText;
    BehaviorSubject<bool> m_gridViewEnabled;
    Subscription m_wishlistSubscription;
    Subscription m_tagsSubscription;
};

} // namespace dazz
