#include "blocs/projects_bloc.h"

#include <algorithm>
#include <array>

#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "blocs/person_tags_view.h"

namespace dazz {

namespace {

namespace Sort = ProjectSortTypeExtension;

bool contains(const std::optional<QString> &text, const QString &lowerQuery)
{
    return text && text->toLower().contains(lowerQuery);
}

} // namespace

void ProjectsBloc::sortByName(QList<Project> &projects)
{
    Sort::sortProjects(ProjectSortType::nameAZ, projects);
}

QList<SectionPtr> ProjectsBloc::sectionsOf(const QList<Project> &projects,
                                           ProjectSortType sortType,
                                           const ProjectsFilterSelections *filters,
                                           const QString &filterText,
                                           const PersonTagsView &personTags)
{
    QList<Project> kept;
    kept.reserve(projects.size());
    const auto personIds = filters ? personTags.ids() : QSet<QString>();
    const auto query = filterText.toLower();
    const auto taggedLike = query.isEmpty() ? QSet<QString>() : personTags.idsNamedLike(query);
    for (const auto &project : projects) {
        if (filters && !filters->isPass(project, personIds))
            continue;
        if (!query.isEmpty()) {
            const bool matches = contains(project.projectName(), query)
                                 || contains(project.artistName(), query)
                                 || hasTagAmong(project, taggedLike);
            if (!matches)
                continue;
        }
        kept.append(project);
    }
    if (kept.isEmpty())
        return {};

    QList<SectionPtr> sections;
    if (Sort::usesSections(sortType)) {
        // One pass into per-status buckets, then the buckets in the order's status order.
        std::array<QList<Project>, 9> buckets;
        for (auto &project : kept)
            buckets[std::size_t(project.status())].append(std::move(project));
        for (const auto status : Sort::statusOrder(sortType)) {
            auto &ofStatus = buckets[std::size_t(status)];
            if (ofStatus.isEmpty())
                continue;
            sortByName(ofStatus);
            sections.append(std::make_shared<const SectionWithProjects>(
                SectionWithProjects{status, std::nullopt, std::move(ofStatus)}));
        }
        return sections;
    }
    Sort::sortProjects(sortType, kept);
    sections.append(std::make_shared<const SectionWithProjects>(
        SectionWithProjects{std::nullopt, Sort::sectionTitle(sortType), std::move(kept)}));
    return sections;
}

ProjectsBloc::ProjectsBloc(KitListSource &source,
                           PersonTagsView &personTags,
                           ListPreferences &preferences)
    : StateHolder<ProjectsState>(ProjectsLoading{})
    , m_source(source)
    , m_personTags(personTags)
    , m_preferences(preferences)
    , m_sortType(Sort::fromStorageString(preferences.projectsSortType()))
{
    m_tagsSubscription = m_personTags.listenChanges([this] { handleTagsChanged(); });
}

ProjectsBloc::~ProjectsBloc() = default;

void ProjectsBloc::watchAllStarted()
{
    m_collectionSubscription.cancel();
    const auto onItems = [this](const QList<Project> &items) {
        m_items = items;
        sortByName(m_items);
        m_hasItems = true;
        const auto filters = currentOrDefaultProjectsAvailable().filtersApplied;
        projectSectionsUpdated(sectionsOf(m_items, filters), filters);
    };
    m_collectionSubscription = m_source.listenProjectItems(onItems);
    // The stream does not replay: a bloc made after the store's first list would otherwise
    // stay loading until the next change.
    if (m_source.hasProjectItems())
        onItems(m_source.projectItems());
}

void ProjectsBloc::onSearchTextChanged(const QString &text)
{
    m_filterText = text;
    const auto filters = currentOrDefaultProjectsAvailable().filtersApplied;
    projectSectionsUpdated(sectionsOf(currentItems(), filters), filters);
}

void ProjectsBloc::changeFilters(const std::function<void(ProjectsFilterSelections &)> &edit)
{
    const auto current = filtersApplied();
    auto next = current ? current->copy() : std::make_shared<ProjectsFilterSelections>();
    edit(*next);
    if (next->numberOfAppliedFilters() == 0)
        next.reset();
    onFiltersApplied(std::move(next));
}

void ProjectsBloc::onFiltersApplied(FilterSelectionsPtr filters)
{
    auto sections = sectionsOf(currentItems(), filters);
    projectSectionsUpdated(std::move(sections), std::move(filters));
}

void ProjectsBloc::onSortChanged(ProjectSortType sortType)
{
    m_sortType = sortType;
    m_preferences.setProjectsSortType(Sort::name(sortType));
    const auto filters = currentOrDefaultProjectsAvailable().filtersApplied;
    projectSectionsUpdated(sectionsOf(currentItems(), filters), filters);
}

QList<SectionPtr> ProjectsBloc::allSections() const
{
    return sectionsOf(currentItems(), m_sortType, nullptr, QString(), m_personTags);
}

FilterSelectionsPtr ProjectsBloc::filtersApplied() const
{
    if (const auto *available = std::get_if<ProjectsAvailable>(&state()))
        return available->filtersApplied;
    return nullptr;
}

ProjectsAvailable ProjectsBloc::currentOrDefaultProjectsAvailable() const
{
    if (const auto *available = std::get_if<ProjectsAvailable>(&state()))
        return *available;
    return ProjectsAvailable{};
}

void ProjectsBloc::close()
{
    m_collectionSubscription.cancel();
    m_tagsSubscription.cancel();
    m_source.dispose();
    StateHolder::close();
}

const QList<Project> &ProjectsBloc::currentItems() const
{
    if (m_hasItems)
        return m_items;
    m_sourceItems = m_source.projectItems();
    sortByName(m_sourceItems);
    return m_sourceItems;
}

QList<SectionPtr> ProjectsBloc::sectionsOf(const QList<Project> &projects,
                                           const FilterSelectionsPtr &filters) const
{
    return sectionsOf(projects, m_sortType, filters.get(), m_filterText, m_personTags);
}

void ProjectsBloc::projectSectionsUpdated(QList<SectionPtr> sections, FilterSelectionsPtr filters)
{
    if (sections.isEmpty() && m_filterText.isEmpty()
        && (!filters || filters->numberOfAppliedFilters() == 0)) {
        emit(ProjectsEmpty{});
        return;
    }
    emit(ProjectsAvailable{std::move(sections), false, std::move(filters)});
}

void ProjectsBloc::handleTagsChanged()
{
    if (!std::holds_alternative<ProjectsAvailable>(state()))
        return;
    onFiltersApplied(withoutDeletedTags(filtersApplied()));
}

FilterSelectionsPtr ProjectsBloc::withoutDeletedTags(const FilterSelectionsPtr &filters) const
{
    const auto ids = filters ? filters->tagIds() : QStringList();
    const auto personIds = m_personTags.ids();
    QStringList remaining;
    for (const auto &id : ids) {
        if (personIds.contains(id))
            remaining.append(id);
    }
    if (remaining.size() == ids.size())
        return filters;
    auto copy = filters->copy();
    copy->showKitsWithTags(remaining);
    if (copy->numberOfAppliedFilters() == 0)
        return nullptr;
    return copy;
}

} // namespace dazz
