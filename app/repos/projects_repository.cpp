/*
 * Keeps the collection and the wishlist in memory and tells listeners about new versions. A change
 * of a list goes through onNewProjectItems or onNewWishlistItems, which drop the colour index,
 * store the list, then publish it alone and joined with the other one. The publish helpers work
 * out a new list from the current one and hand it to those two. The photo, editor and cover writes
 * here look the kit up in memory and leave the storing to the virtual write methods. After dispose
 * the lists can still be read but no longer change.
 */
#include "repos/projects_repository.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dazz {

ProjectNotFoundError::ProjectNotFoundError(const QString &projectId)
    : Error(u"no kit with id %1"_s.arg(projectId))
{}

QString ProjectNotFoundError::typeName() const
{
    return u"ProjectNotFoundError"_s;
}

NonFiniteNumberError::NonFiniteNumberError(const QString &field)
    : Error(u"%1 is not a finite number; the kit was not saved"_s.arg(field))
{}

QString NonFiniteNumberError::typeName() const
{
    return u"NonFiniteNumberError"_s;
}

// m_self holds this object's address in a shared cell owned by the repository. Its release in the
// destructor is what makes the weak pointers of projectLookup expire.
ProjectsRepository::ProjectsRepository()
    : m_self(std::make_shared<ProjectsRepository *>(this))
{}

ProjectsRepository::~ProjectsRepository() = default;

std::optional<Project> ProjectsRepository::projectByDocumentId(const QString &projectId) const
{
    for (const ProjectList *list : {&m_projectItems, &m_wishlistItems}) {
        const auto found = std::find_if(list->begin(), list->end(), [&](const Project &p) {
            return p.documentID() == projectId;
        });
        if (found != list->end())
            return *found;
    }
    return std::nullopt;
}

ProjectsRepository::ProjectLookup ProjectsRepository::projectLookup() const
{
    // The lock keeps the cell alive, not the repository, so the lookup belongs on the thread that
    // destroys the repository.
    return [self = std::weak_ptr<ProjectsRepository *>(m_self)](const QString &projectId) {
        const auto alive = self.lock();
        return alive ? (*alive)->projectByDocumentId(projectId) : std::nullopt;
    };
}

Subscription
ProjectsRepository::listenToProject(QString projectId,
                                    std::function<void(const std::optional<Project> &)> listener)
{
    // The listener also runs when some other kit changed, and gets nothing once the kit is on
    // neither list. The first match wins: while publishModified moves a kit, both versions are in
    // `all`, and the side that changed comes first, so the new version is found.
    return m_combinedProjects.listen(
        [projectId = std::move(projectId), listener = std::move(listener)](const ProjectList &all) {
            const auto found = std::find_if(all.begin(), all.end(), [&](const Project &p) {
                return p.documentID() == projectId;
            });
            listener(found == all.end() ? std::nullopt : std::optional<Project>(*found));
        });
}

void ProjectsRepository::rebuildColorMappingIfNeeded()
{
    if (m_isColorMappingUpToDate)
        return;
    for (auto &byColour : m_colorToProjects)
        byColour.clear();
    for (const ProjectList *list : {&m_projectItems, &m_wishlistItems}) {
        for (const Project &project : *list) {
            // The enum's value is the slot, so a drill type needs a value below the array's size
            // of 6.
            auto &byColour = m_colorToProjects[static_cast<std::size_t>(project.drillType())];
            // the kit's own drill type files it; the record's plays no part
            for (const BagsRequiredRecord &record : project.bagsRequired())
                byColour[record.colorId()].append(project);
        }
    }
    m_isColorMappingUpToDate = true;
}

ProjectsRepository::ProjectList ProjectsRepository::getProjectsForColor(const QString &colorId,
                                                                        DrillType drillType)
{
    rebuildColorMappingIfNeeded();
    // value() gives an empty list for a colour no kit needs and adds no entry to the hash.
    return m_colorToProjects[static_cast<std::size_t>(drillType)].value(colorId);
}

void ProjectsRepository::dispose()
{
    // isDisposed reads this subject, so closing it is also what turns later list updates into
    // no-ops.
    m_projectItemsSubject.close();
    m_wishlistItemsSubject.close();
    m_combinedProjects.close();
}

void ProjectsRepository::onNewProjectItems(ProjectList projects)
{
    if (isDisposed())
        return;
    // The flag and the list are set before publishing, so a listener that calls back, say for
    // getProjectsForColor, already gets the new kits.
    m_isColorMappingUpToDate = false;
    m_projectItems = std::move(projects);
    m_hasProjectItems = true;
    m_projectItemsSubject.add(m_projectItems);
    m_combinedProjects.add(m_projectItems + m_wishlistItems);
}

void ProjectsRepository::onNewWishlistItems(ProjectList wishlist)
{
    if (isDisposed())
        return;
    m_isColorMappingUpToDate = false;
    m_wishlistItems = std::move(wishlist);
    m_hasWishlistItems = true;
    m_wishlistItemsSubject.add(m_wishlistItems);
    m_combinedProjects.add(m_wishlistItems + m_projectItems);
}

ProjectsRepository::ProjectList ProjectsRepository::replaceProjectInList(const Project &project,
                                                                         ProjectList list)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const Project &p) {
        return p.documentID() == project.documentID();
    });
    if (found != list.end())
        *found = project;
    return list;
}

// The kit's own flag picks the list, and a kit that is not on that list is not added. Use it for
// changes that leave the wishlist flag alone; publishModified handles a move.
void ProjectsRepository::emitReplacedProject(const Project &project)
{
    if (project.isWishList())
        onNewWishlistItems(replaceProjectInList(project, m_wishlistItems));
    else
        onNewProjectItems(replaceProjectInList(project, m_projectItems));
}

void ProjectsRepository::publishModified(const Project &project)
{
    const QString id = project.documentID().value_or(QString());
    const auto holds = [&](const ProjectList &list) {
        return std::any_of(
            list.begin(), list.end(), [&](const Project &p) { return p.documentID() == id; });
    };
    const auto without = [&](ProjectList list) {
        list.removeIf([&](const Project &p) { return p.documentID() == id; });
        return list;
    };
    if (holds(m_wishlistItems)) {
        if (project.isWishList()) {
            onNewWishlistItems(replaceProjectInList(project, m_wishlistItems));
        } else {
            // The kit joins its new list, at the end, before it leaves the old one. The other
            // order would publish a moment with the kit on neither list, and listenToProject would
            // report it as gone.
            onNewProjectItems(m_projectItems + ProjectList{project});
            onNewWishlistItems(without(m_wishlistItems));
        }
    } else if (holds(m_projectItems)) {
        if (project.isWishList()) {
            onNewWishlistItems(m_wishlistItems + ProjectList{project});
            onNewProjectItems(without(m_projectItems));
        } else {
            onNewProjectItems(replaceProjectInList(project, m_projectItems));
        }
    }
}

void ProjectsRepository::emitReplacedProjects(const QList<Project> &projects)
{
    // The replacements gather in local copies, so tagging 50 kits publishes each list at most once
    // instead of 50 times.
    ProjectList collection = m_projectItems;
    ProjectList wishlist = m_wishlistItems;
    bool collectionChanged = false;
    bool wishlistChanged = false;
    for (const Project &project : projects) {
        if (project.isWishList()) {
            wishlist = replaceProjectInList(project, std::move(wishlist));
            wishlistChanged = true;
        } else {
            collection = replaceProjectInList(project, std::move(collection));
            collectionChanged = true;
        }
    }
    if (collectionChanged)
        onNewProjectItems(std::move(collection));
    if (wishlistChanged)
        onNewWishlistItems(std::move(wishlist));
}

std::optional<QList<WorkLogRecord>>
ProjectsRepository::modifiedWorkLog(const QList<WorkLogRecord> &workLog,
                                    const QString &recordId,
                                    const LocalDateTime &timeStarted,
                                    const LocalDateTime &timeEnded,
                                    std::optional<Duration> activeDuration)
{
    const auto found = std::find_if(workLog.begin(), workLog.end(), [&](const WorkLogRecord &r) {
        return r.recordId() == recordId;
    });
    if (found == workLog.end())
        return std::nullopt;
    const bool sameTimes = found->timeStarted() == timeStarted && found->timeEnded() == timeEnded;
    const Duration span = timeEnded - timeStarted;
    // Take a record from 10:00 to 12:00 with 90 minutes worked. The same times and no duration
    // given compare 90 with the span of 120, which counts as a change, and 120 is then stored as
    // the active duration; with 90 given, nothing changes.
    if (sameTimes && found->duration() == activeDuration.value_or(span))
        return std::nullopt;
    // the same times with no duration given: the whole span was worked
    if (sameTimes && !activeDuration && found->activeDuration())
        activeDuration = span;
    const WorkLogRecord changed(recordId, timeStarted, timeEnded, activeDuration);
    QList<WorkLogRecord> result = workLog;
    for (WorkLogRecord &record : result) {
        if (record.recordId() == recordId)
            record = changed;
    }
    return result;
}

QList<WorkLogRecord> ProjectsRepository::withWorkInterval(const QList<WorkLogRecord> &workLog,
                                                          const WorkLogRecord &record)
{
    QList<WorkLogRecord> result;
    for (const WorkLogRecord &existing : workLog) {
        if (existing.recordId() != record.recordId())
            result.append(existing);
    }
    result.append(record);
    // Stable, so of two records with the same start the one already in the log stays first. Starts
    // of 9:00 and 11:00 with a new 10:00 give 9:00, 10:00, 11:00.
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a.timeStarted() < b.timeStarted();
    });
    return result;
}

QCoro::Task<> ProjectsRepository::changeProjectProgressImages(QString projectId,
                                                              ProgressImagesChange change)
{
    const auto project = projectByDocumentId(projectId);
    if (!project)
        throw ProjectNotFoundError(projectId);
    if (auto changed = change(project->progressImages()))
        co_await updateProjectProgressImages(std::move(projectId), std::move(*changed));
}

QCoro::Task<ProjectsRepository::EditedProjectWrite>
ProjectsRepository::saveEditedProject(QString projectId, EditedProjectMerge merge)
{
    const auto previous = projectByDocumentId(projectId);
    if (!previous)
        throw ProjectNotFoundError(projectId);
    // `previous` is a copy, so the publishing inside modifyProjectData cannot alter it. `merge`
    // must keep the document id here, as modifyProjectData finds the stored kit by it.
    EditedProjectWrite write{*previous, merge(*previous)};
    co_await modifyProjectData(write.written);
    co_return write;
}

QCoro::Task<bool> ProjectsRepository::changeProjectCover(QString projectId,
                                                         std::optional<QString> expected,
                                                         QString url)
{
    const auto project = projectByDocumentId(projectId);
    if (!project)
        throw ProjectNotFoundError(projectId);
    // Nothing in `expected` stands for a kit without a cover, so a first cover can be set the same
    // way.
    if (project->imageUrl() != expected)
        co_return false;
    Project::Changes cover{.imageUrl = url};
    co_await modifyProjectData(project->copyWith(cover));
    co_return true;
}

} // namespace dazz
