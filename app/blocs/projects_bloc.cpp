/*
 * Turns the collection into sections by filter, search and sort, and emits them as the bloc's
 * state. A new kit list, a search text, a filter, a sort choice or a tag change leads to
 * currentSections() and then projectSectionsUpdated(). Three layers of results are kept between
 * calls: the kits sorted per order, the sections without a search, and the last sections shown.
 * Each layer is built from the one before, so whatever changes its input has to reset it. The
 * applied filters live in the emitted state, not in a member.
 */
#include "blocs/projects_bloc.h"

#include <algorithm>
#include <array>

#include "blocs/kit_list_source.h"
#include "blocs/list_preferences.h"
#include "services/person_tags_view.h"

namespace dazz {

namespace {

namespace Sort = ProjectSortTypeExtension;

// text.toLower().contains(lowerQuery). Most names are ASCII, where lower-casing only maps A to
// Z and keeps the length, so those are compared in place instead of copied for every kit on
// every key.
bool containsLowerCased(QStringView text, QStringView lowerQuery)
{
    // One character outside ASCII sends the whole text down the slow path, since lower-casing it
    // may change the length and shift the positions compared below.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return text.toString().toLower().contains(lowerQuery);
    }
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // The sum in the bound keeps a query longer than the text out of the loop: 0 + 5 <= 3 fails at
    // once and the answer is false. An empty query matches at position 0, even in an empty text.
    for (qsizetype at = 0; at + lowerQuery.size() <= text.size(); ++at) {
        qsizetype i = 0;
        while (i < lowerQuery.size() && lower(text[at + i].unicode()) == lowerQuery[i].unicode())
            ++i;
        if (i == lowerQuery.size())
            return true;
    }
    return false;
}

bool contains(const std::optional<QString> &text, const QString &lowerQuery)
{
    // A missing text matches nothing, not even an empty query.
    return text && containsLowerCased(*text, lowerQuery);
}

bool matchesSearch(const Project &project,
                   const QString &lowerQuery,
                   const QSet<QString> &taggedLike)
{
    return contains(project.projectName(), lowerQuery) || contains(project.artistName(), lowerQuery)
           || hasTagAmong(project, taggedLike);
}

// The kits of `sections` that match the search, in their sections and order. A kit that
// matches a text also matches every part of it, and kept kits keep their order under every
// sort, so this equals sectioning the whole collection for a text that contains the one
// `sections` were made for.
QList<SectionPtr> narrowedSections(const QList<SectionPtr> &sections,
                                   const QString &lowerQuery,
                                   const PersonTagsView &personTags)
{
    QList<SectionPtr> narrowed;
    narrowed.reserve(sections.size());
    if (lowerQuery.isEmpty()) {
        // new section objects over the same (shared) kit lists: a state's sections are its own
        for (const auto &section : sections)
            narrowed.append(std::make_shared<const SectionWithProjects>(*section));
        return narrowed;
    }
    // Looked up once here, so each kit only needs a check against the set of ids.
    const auto taggedLike = personTags.idsNamedLike(lowerQuery);
    for (const auto &section : sections) {
        QList<Project> kept;
        for (const auto &project : section->projects) {
            if (matchesSearch(project, lowerQuery, taggedLike))
                kept.append(project);
        }
        // When every kit matched, the section's own list replaces the equal copy, so both share
        // one buffer.
        if (kept.size() == section->projects.size())
            kept = section->projects;
        if (!kept.isEmpty())
            narrowed.append(std::make_shared<const SectionWithProjects>(
                SectionWithProjects{section->status, section->title, std::move(kept)}));
    }
    return narrowed;
}

// The sections of `ordered`, which is in `sortType`'s order (name order for the
// status-grouped ones), with `filters`: kept kits keep that order, so nothing is sorted.
QList<SectionPtr> orderedSections(const QList<Project> &ordered,
                                  ProjectSortType sortType,
                                  const ProjectsFilterSelections *filters,
                                  const PersonTagsView &personTags)
{
    QList<SectionPtr> sections;
    // The ids are read by the filter check alone, so they are not fetched without filters.
    const auto personIds = filters ? personTags.ids() : QSet<QString>();
    const auto passes = [&](const Project &project) {
        return !filters || filters->isPass(project, personIds);
    };
    if (Sort::usesSections(sortType)) {
        // Indexed by the numeric value of the status, which must stay within 0 to 8; a new status
        // needs a larger array here and in sectionsOf().
        std::array<QList<Project>, 9> buckets;
        for (const auto &project : ordered) {
            if (passes(project))
                buckets[std::size_t(project.status())].append(project);
        }
        // A status that statusOrder() left out would drop its kits from the result without notice.
        for (const auto status : Sort::statusOrder(sortType)) {
            auto &ofStatus = buckets[std::size_t(status)];
            if (!ofStatus.isEmpty())
                sections.append(std::make_shared<const SectionWithProjects>(
                    SectionWithProjects{status, std::nullopt, std::move(ofStatus)}));
        }
        return sections;
    }
    QList<Project> kept;
    if (filters) {
        for (const auto &project : ordered) {
            if (passes(project))
                kept.append(project);
        }
    } else {
        kept = ordered;
    }
    // No section is made for zero kits, so an empty result means that nothing passed.
    if (!kept.isEmpty())
        sections.append(std::make_shared<const SectionWithProjects>(
            SectionWithProjects{std::nullopt, Sort::sectionTitle(sortType), std::move(kept)}));
    return sections;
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
    // The ids, the lower-cased query and the matching tags are worked out once, ahead of the loop
    // over the kits.
    const auto personIds = filters ? personTags.ids() : QSet<QString>();
    const auto query = filterText.toLower();
    const auto taggedLike = query.isEmpty() ? QSet<QString>() : personTags.idsNamedLike(query);
    for (const auto &project : projects) {
        if (filters && !filters->isPass(project, personIds))
            continue;
        if (!query.isEmpty() && !matchesSearch(project, query, taggedLike))
            continue;
        kept.append(project);
    }
    if (kept.isEmpty())
        return {};

    QList<SectionPtr> sections;
    if (Sort::usesSections(sortType)) {
        // One pass into per-status buckets, then the buckets in the order's status order.
        std::array<QList<Project>, 9> buckets;
        // The kits are moved out, so `kept` must not be read again on this branch.
        for (auto &project : kept)
            buckets[std::size_t(project.status())].append(std::move(project));
        for (const auto status : Sort::statusOrder(sortType)) {
            auto &ofStatus = buckets[std::size_t(status)];
            if (ofStatus.isEmpty())
                continue;
            // Unlike orderedSections(), this sorts each bucket itself and so does not rely on the
            // order of `projects`.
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
    // The callback holds a bare `this`; close() cancels it.
    m_tagsSubscription = m_personTags.listenChanges([this] { handleTagsChanged(); });
}

ProjectsBloc::~ProjectsBloc() = default;

void ProjectsBloc::watchAllStarted()
{
    // A repeated call must end the old subscription first, or two could deliver lists while the
    // new one is set up.
    m_collectionSubscription.cancel();
    const auto onItems = [this](const QList<Project> &items) {
        m_items = items;
        sortByName(m_items);
        m_hasItems = true;
        // All three caches were built from the previous list. One left in place would keep showing
        // deleted or outdated kits.
        m_last.reset();
        m_unsearched.reset();
        m_ordered.fill(std::nullopt);
        // After a loading or empty state this gives null filters. Nothing is lost by that, as the
        // empty state is emitted only when no filter counts.
        const auto filters = currentOrDefaultProjectsAvailable().filtersApplied;
        projectSectionsUpdated(currentSections(filters), filters);
    };
    m_collectionSubscription = m_source.listenProjectItems(onItems);
    // The stream does not replay: a bloc made after the store's first list would otherwise
    // stay loading until the next change.
    if (m_source.hasProjectItems())
        onItems(m_source.projectItems());
}

void ProjectsBloc::onSearchTextChanged(const QString &text)
{
    // Must be set before currentSections(), which reads the member.
    m_filterText = text;
    const auto filters = currentOrDefaultProjectsAvailable().filtersApplied;
    projectSectionsUpdated(currentSections(filters), filters);
}

void ProjectsBloc::changeFilters(const std::function<void(ProjectsFilterSelections &)> &edit)
{
    // The applied selections are shared with the emitted state and the caches, which recognise
    // them by pointer. Editing them in place would make old sections look current, so the edit
    // goes to a copy.
    const auto current = filtersApplied();
    auto next = current ? current->copy() : std::make_shared<ProjectsFilterSelections>();
    edit(*next);
    if (next->numberOfAppliedFilters() == 0)
        next.reset();
    onFiltersApplied(std::move(next));
}

void ProjectsBloc::onFiltersApplied(FilterSelectionsPtr filters)
{
    // A statement of its own, so the filters are read before the next line moves them away.
    auto sections = currentSections(filters);
    projectSectionsUpdated(std::move(sections), std::move(filters));
}

void ProjectsBloc::onSortChanged(ProjectSortType sortType)
{
    // Set first because currentSections() sorts by the member. The caches need no reset: they
    // record their sort type and stop matching.
    m_sortType = sortType;
    m_preferences.setProjectsSortType(Sort::name(sortType));
    const auto filters = currentOrDefaultProjectsAvailable().filtersApplied;
    projectSectionsUpdated(currentSections(filters), filters);
}

QList<SectionPtr> ProjectsBloc::allSections() const
{
    // Goes around the caches, so it leaves the narrowing state of a running search alone.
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
    // Both subscriptions end before the source is disposed, so neither can call into a bloc that
    // is closing.
    m_collectionSubscription.cancel();
    m_tagsSubscription.cancel();
    m_source.dispose();
    StateHolder::close();
}

const QList<Project> &ProjectsBloc::currentItems() const
{
    if (m_hasItems)
        return m_items;
    // Read anew on each call, so the returned reference shows other kits after the next call.
    m_sourceItems = m_source.projectItems();
    sortByName(m_sourceItems);
    return m_sourceItems;
}

const QList<Project> &ProjectsBloc::itemsInOrder(ProjectSortType sortType)
{
    if (Sort::usesSections(sortType) || sortType == ProjectSortType::nameAZ)
        return m_items;
    // The slot is the type's index in Sort::values(), which must list the type and hold at most 10
    // entries to fit the array.
    auto &ordered = m_ordered[std::size_t(Sort::values().indexOf(sortType))];
    if (!ordered) {
        // The list is copied on write, so sorting it leaves m_items in name order.
        ordered = m_items;
        Sort::sortProjects(sortType, *ordered);
    }
    return *ordered;
}

QList<SectionPtr> ProjectsBloc::unsearchedSections(const FilterSelectionsPtr &filters)
{
    // Filters are compared by pointer, not by content. A changed kit list or tag does not show
    // here, which is why those handlers reset the cache.
    if (!m_unsearched || m_unsearched->filters != filters || m_unsearched->sortType != m_sortType)
        m_unsearched = LastSections{
            QString(),
            filters,
            m_sortType,
            orderedSections(itemsInOrder(m_sortType), m_sortType, filters.get(), m_personTags)};
    return m_unsearched->sections;
}

QList<SectionPtr> ProjectsBloc::currentSections(const FilterSelectionsPtr &filters)
{
    // before the first list the source's kits are read anew each time, so nothing is kept
    if (!m_hasItems)
        return sectionsOf(currentItems(), m_sortType, filters.get(), m_filterText, m_personTags);
    const QString query = m_filterText.toLower();
    // Going from "ca" to "cat" filters the last sections, since "cat" contains "ca". Going back to
    // "ca" fails the test and starts from the unsearched sections, because kits dropped for "cat"
    // may match again. An empty last query is contained in every text.
    const bool narrows = m_last && m_last->filters == filters && m_last->sortType == m_sortType
                         && query.contains(m_last->query);
    auto sections = narrowedSections(
        narrows ? m_last->sections : unsearchedSections(filters), query, m_personTags);
    m_last = LastSections{query, filters, m_sortType, sections};
    return sections;
}

void ProjectsBloc::projectSectionsUpdated(QList<SectionPtr> sections, FilterSelectionsPtr filters)
{
    // Empty means that the collection has no kits. A search or filter without hits is emitted as
    // available with no sections, which keeps its filters in the state.
    if (sections.isEmpty() && m_filterText.isEmpty()
        && (!filters || filters->numberOfAppliedFilters() == 0)) {
        emit(ProjectsEmpty{});
        return;
    }
    emit(ProjectsAvailable{std::move(sections), false, std::move(filters)});
}

void ProjectsBloc::handleTagsChanged()
{
    // tag labels decide the search and tag ids the filters
    m_last.reset();
    m_unsearched.reset();
    // While loading or empty, dropping the caches is enough; the next update builds them from the
    // new tags.
    if (!std::holds_alternative<ProjectsAvailable>(state()))
        return;
    // Runs even when the filters stay the same, since a renamed tag can change which kits the
    // search finds.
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
    // Equal sizes mean that no tag was deleted. Null filters also leave here, as 0 equals 0, so
    // the copy below has an object to work on. With three tags chosen and one deleted, 2 differs
    // from 3 and the copy keeps two.
    if (remaining.size() == ids.size())
        return filters;
    auto copy = filters->copy();
    copy->showKitsWithTags(remaining);
    // If the deleted tags were the only filter, null is returned, the same form changeFilters()
    // uses for no filters.
    if (copy->numberOfAppliedFilters() == 0)
        return nullptr;
    return copy;
}

} // namespace dazz
