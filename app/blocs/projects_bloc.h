#pragma once

#include <array>
#include <functional>
#include <optional>

#include "blocs/projects_state.h"
#include "models/project_sort_type.h"
#include "utils/state_holder.h"

namespace dazz {

class KitListSource;
class ListPreferences;
class PersonTagsView;

// The signed-in user's collection as searchable, filterable, sorted sections. Owns the
// release of the kits source: close() disposes it. UI thread only.
class ProjectsBloc final : public StateHolder<ProjectsState>
{
public:
    ProjectsBloc(KitListSource &source, PersonTagsView &personTags, ListPreferences &preferences);
    ~ProjectsBloc() override;

    // (Re)subscribes to the collection; the stream does not replay, so call it at once.
    void watchAllStarted();
    void onSearchTextChanged(const QString &text);
    // Edits a copy of the applied selections (or new ones); none applied when it counts 0.
    void changeFilters(const std::function<void(ProjectsFilterSelections &)> &edit);
    void onFiltersApplied(FilterSelectionsPtr filters);
    void onSortChanged(ProjectSortType sortType);

    // The current sort order without filters or search.
    QList<SectionPtr> allSections() const;
    FilterSelectionsPtr filtersApplied() const;
    ProjectsAvailable currentOrDefaultProjectsAvailable() const;

    const QString &filterText() const { return m_filterText; }

    ProjectSortType sortType() const { return m_sortType; }

    void close() override;

    // The sections of `projects` (in name order) with the filters, search and sort given.
    static QList<SectionPtr> sectionsOf(const QList<Project> &projects,
                                        ProjectSortType sortType,
                                        const ProjectsFilterSelections *filters,
                                        const QString &filterText,
                                        const PersonTagsView &personTags);
    // Sorts by lower-cased name, a missing name counting as empty.
    static void sortByName(QList<Project> &projects);

private:
    // The last sections with what made them: a search whose text grows keeps a subset of them,
    // so it filters those instead of sectioning the whole collection again. The sections
    // without a search (query empty) hold every other search's kits, so a shorter text filters
    // them instead.
    struct LastSections
    {
        QString query; // lower-cased
        FilterSelectionsPtr filters;
        ProjectSortType sortType;
        QList<SectionPtr> sections;
    };

    const QList<Project> &currentItems() const;
    // The current kits in `sortType`'s order (name order for the status-grouped ones), sorted
    // once per list: the kits of a section keep that order, so no section is sorted again.
    const QList<Project> &itemsInOrder(ProjectSortType sortType);
    // The sections of the current kits with `filters` and no search.
    QList<SectionPtr> unsearchedSections(const FilterSelectionsPtr &filters);
    // The sections of the current kits with `filters`, the search text and the sort type.
    QList<SectionPtr> currentSections(const FilterSelectionsPtr &filters);
    void projectSectionsUpdated(QList<SectionPtr> sections, FilterSelectionsPtr filters);
    void handleTagsChanged();
    FilterSelectionsPtr withoutDeletedTags(const FilterSelectionsPtr &filters) const;

    KitListSource &m_source;
    PersonTagsView &m_personTags;
    ListPreferences &m_preferences;
    QString m_filterText;
    ProjectSortType m_sortType;
    // The latest list from the stream, in name order; until one came, the source's own.
    QList<Project> m_items;
    bool m_hasItems = false;
    mutable QList<Project> m_sourceItems;
    std::optional<LastSections> m_last;
    std::optional<LastSections> m_unsearched;
    std::array<std::optional<QList<Project>>, 10> m_ordered;
    Subscription m_collectionSubscription;
    Subscription m_tagsSubscription;
};

} // namespace dazz
