#pragma once

#include <array>
#include <functional>
#include <optional>
#include <variant>

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include "models/project.h"
#include "repos/firestore_error.h"
#include "utils/error.h"
#include "utils/subject.h"

namespace dazz {

// A write named a kit that is not stored (neither in memory nor in the database).
class ProjectNotFoundError : public Error
{
public:
    explicit ProjectNotFoundError(const QString &projectId);
    QString typeName() const override;
};

// A kit's number field holds infinity or NaN: nothing was stored (no device could read it).
class NonFiniteNumberError : public Error
{
public:
    explicit NonFiniteNumberError(const QString &field);
    QString typeName() const override;
};

// The signed-in user's kits: the collection and the wishlist as in-memory lists, each new
// version published whole on a subject that does not replay (a listener reads the current list
// when it starts listening), and the reads and writes every feature uses. Writes publish their
// change at once where the implementation says so; the stored lists replace them later.
// One per signed-in user; UI thread only. Writes throw dazz::Error subtypes.
class ProjectsRepository
{
public:
    using ProjectList = QList<Project>;
    using InsertResult = std::variant<FirestoreError, Project>;
    using ColourIssuesChange = std::function<QList<ColourIssue>(const QList<ColourIssue> &)>;
    using LeftoversChange =
        std::function<std::optional<ProjectLeftovers>(const std::optional<ProjectLeftovers> &)>;
    // Nothing means "leave the stored list as it is".
    using ProgressImagesChange = std::function<std::optional<QList<ProgressImageRecord>>(
        const QList<ProgressImageRecord> &)>;
    using TagsChange = std::function<QStringList(const QString &projectId, const QStringList &)>;
    using ProjectLookup = std::function<std::optional<Project>(const QString &projectId)>;
    // The kit the editor writes, made from the kit as stored.
    using EditedProjectMerge = std::function<Project(const Project &stored)>;

    // What an editor's save replaced and what it wrote.
    struct EditedProjectWrite
    {
        Project previous;
        Project written;
    };

    ProjectsRepository();
    ProjectsRepository(const ProjectsRepository &) = delete;
    ProjectsRepository &operator=(const ProjectsRepository &) = delete;
    virtual ~ProjectsRepository();

    const ProjectList &projectItems() const { return m_projectItems; }

    const ProjectList &wishlistItems() const { return m_wishlistItems; }

    // Whether the store has published each list at least once (its streams do not replay).
    bool hasProjectItems() const { return m_hasProjectItems; }

    bool hasWishlistItems() const { return m_hasWishlistItems; }

    Subject<ProjectList> &projectItemsSubject() { return m_projectItemsSubject; }

    Subject<ProjectList> &wishlistItemsSubject() { return m_wishlistItemsSubject; }

    // Both lists after every change of either: the side that changed comes first.
    Subject<ProjectList> &combinedProjectsStream() { return m_combinedProjects; }

    // The collection is searched before the wishlist.
    std::optional<Project> projectByDocumentId(const QString &projectId) const;
    // A lookup for code that must not hold the repository; empty once it is gone.
    ProjectLookup projectLookup() const;
    // The kit (or nothing) after every change of either list.
    Subscription listenToProject(QString projectId,
                                 std::function<void(const std::optional<Project> &)> listener);
    // Kits of that drill type needing the colour, in list order; a kit listing the colour
    // twice comes twice. Filed by the kit's own drill type.
    ProjectList getProjectsForColor(const QString &colorId, DrillType drillType);

    // The kit's document id is ignored: the stored kit comes back with a new one.
    virtual QCoro::Task<InsertResult> insertProject(Project project) = 0;
    // Replaces the stored kit of the same document id, moving it when its wishlist flag
    // changed. Throws ProjectNotFoundError for a kit that is not stored.
    virtual QCoro::Task<> modifyProjectData(Project project) = 0;
    virtual QCoro::Task<> deleteProject(QString projectId) = 0;
    // The change functions get the stored value and run inside the write.
    virtual QCoro::Task<> changeProjectColourIssues(QString projectId,
                                                    ColourIssuesChange change) = 0;
    virtual QCoro::Task<> changeProjectLeftovers(QString projectId, LeftoversChange change) = 0;
    // Returns the former tags of the kits whose tags changed (for undo).
    virtual QCoro::Task<QMap<QString, QStringList>> changeProjectTags(QStringList projectIds,
                                                                      TagsChange change) = 0;
    // The work-log and photo writes throw ProjectNotFoundError for a kit that is not stored.
    virtual QCoro::Task<> addProjectWorkInterval(QString projectId, WorkLogRecord record) = 0;
    virtual QCoro::Task<> modifyProjectWorkInterval(QString projectId,
                                                    QString recordId,
                                                    LocalDateTime timeStarted,
                                                    LocalDateTime timeEnded,
                                                    std::optional<Duration> activeDuration) = 0;
    virtual QCoro::Task<> removeProjectWorkInterval(QString projectId, QString recordId) = 0;
    virtual QCoro::Task<> updateProjectProgressImages(QString projectId,
                                                      QList<ProgressImageRecord> images) = 0;
    // Applies `change` to the stored photo list, so a change committed meanwhile (another
    // write, a download) is kept. Throws ProjectNotFoundError for a kit that is not stored.
    // This default works on the in-memory copy; the database repository does it in one
    // transaction.
    virtual QCoro::Task<> changeProjectProgressImages(QString projectId,
                                                      ProgressImagesChange change);

    // The editor's save: publishes `merge` of the kit in memory at once, then reads the stored
    // row, merges over it and writes the whole row in one step, so what was stored meanwhile
    // (a timer record, a photo, colour issues) is kept. After a failed write the lists show the
    // kit as it was. Throws ProjectNotFoundError when no row holds the kit. This default works
    // on the in-memory copy; the database repository does it in one transaction.
    virtual QCoro::Task<EditedProjectWrite> saveEditedProject(QString projectId,
                                                              EditedProjectMerge merge);

    // Makes `url` the kit's cover when its stored cover is still `expected`; false (nothing
    // written) when it changed meanwhile. Throws ProjectNotFoundError for a kit that is not
    // stored. This default works on the in-memory copy.
    virtual QCoro::Task<bool>
    changeProjectCover(QString projectId, std::optional<QString> expected, QString url);

    // Stops publishing; a second call does nothing.
    virtual void dispose();

    bool isDisposed() const { return m_projectItemsSubject.isClosed(); }

    // The work log `modifyProjectWorkInterval` stores, or nothing when it changes nothing (no
    // such record, or the same times and the same time worked).
    static std::optional<QList<WorkLogRecord>>
    modifiedWorkLog(const QList<WorkLogRecord> &workLog,
                    const QString &recordId,
                    const LocalDateTime &timeStarted,
                    const LocalDateTime &timeEnded,
                    std::optional<Duration> activeDuration);
    // `addProjectWorkInterval`'s log: the record replaces any of its id, sorted by start.
    static QList<WorkLogRecord> withWorkInterval(const QList<WorkLogRecord> &workLog,
                                                 const WorkLogRecord &record);

protected:
    void onNewProjectItems(ProjectList projects);
    void onNewWishlistItems(ProjectList wishlist);
    // The list with the first kit of the same document id replaced; unchanged without one.
    static ProjectList replaceProjectInList(const Project &project, ProjectList list);
    // Publishes the kit's own side with the kit replaced.
    void emitReplacedProject(const Project &project);
    // Publishes the kit in place of the listed kit of its id, moving it to the other list when
    // its wishlist flag changed; nothing when neither list holds it.
    void publishModified(const Project &project);
    // Publishes the collection, then the wishlist, each only when a given kit is on it.
    void emitReplacedProjects(const QList<Project> &projects);

private:
    void rebuildColorMappingIfNeeded();

    ProjectList m_projectItems;
    ProjectList m_wishlistItems;
    bool m_hasProjectItems = false;
    bool m_hasWishlistItems = false;
    Subject<ProjectList> m_projectItemsSubject;
    Subject<ProjectList> m_wishlistItemsSubject;
    Subject<ProjectList> m_combinedProjects;
    std::array<QHash<QString, ProjectList>, 6> m_colorToProjects;
    bool m_isColorMappingUpToDate = false;
    std::shared_ptr<ProjectsRepository *> m_self;
};

} // namespace dazz
