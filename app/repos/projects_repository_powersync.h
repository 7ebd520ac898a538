#pragma once

#include <memory>

#include <QSet>

#include "repos/projects_repository.h"
#include "sync/sql_value.h"
#include "utils/owner_guard.h"

namespace dazz {

class SqlRow;
class SyncDatabase;
class SqlTransaction;

// The ProjectsRepository over the `projects` table of the signed-in user's local database.
// Two watch queries feed the lists, so every committed change, local or synced, republishes
// both. Writes name the columns they change; the editor's save writes the whole row.
// UI thread only; writes throw SqliteError, ProjectNotFoundError or JsonReadError.
class PowerSyncProjectsRepository final : public ProjectsRepository
{
public:
    explicit PowerSyncProjectsRepository(std::shared_ptr<SyncDatabase> database);
    ~PowerSyncProjectsRepository() override;

    QCoro::Task<InsertResult> insertProject(Project project) override;
    QCoro::Task<> modifyProjectData(Project project) override;
    QCoro::Task<> deleteProject(QString projectId) override;
    QCoro::Task<> changeProjectColourIssues(QString projectId, ColourIssuesChange change) override;
    QCoro::Task<> changeProjectLeftovers(QString projectId, LeftoversChange change) override;
    QCoro::Task<QMap<QString, QStringList>> changeProjectTags(QStringList projectIds,
                                                              TagsChange change) override;
    QCoro::Task<> addProjectWorkInterval(QString projectId, WorkLogRecord record) override;
    QCoro::Task<> modifyProjectWorkInterval(QString projectId,
                                            QString recordId,
                                            LocalDateTime timeStarted,
                                            LocalDateTime timeEnded,
                                            std::optional<Duration> activeDuration) override;
    QCoro::Task<> removeProjectWorkInterval(QString projectId, QString recordId) override;
    QCoro::Task<> updateProjectProgressImages(QString projectId,
                                              QList<ProgressImageRecord> images) override;
    QCoro::Task<> changeProjectProgressImages(QString projectId,
                                              ProgressImagesChange change) override;

    QCoro::Task<bool>
    changeProjectCover(QString projectId, std::optional<QString> expected, QString url) override;
    QCoro::Task<EditedProjectWrite> saveEditedProject(QString projectId,
                                                      EditedProjectMerge merge) override;

    void dispose() override;

    // A row of "SELECT * FROM projects" as a kit; throws when the row does not read.
    static Project projectFromRow(const SqlRow &row);
    // The values of project_rows::writeColumns() for the kit, as every insert writes them.
    static SqlParams rowFromProject(const Project &project);

private:
    using WorkLogChange =
        std::function<std::optional<QList<WorkLogRecord>>(const QList<WorkLogRecord> &)>;

    // The kits of a watch's rows and the rows that are no kit (id, reason).
    struct ReadRows
    {
        ProjectList projects;
        QList<std::pair<QString, QString>> skipped;
    };

    // Any thread: the watches read their rows on the database's worker, in parallel parts.
    static ReadRows readRows(SqlRows rows);
    // Logs (once per id) the rows that are no kit, and hands the kits on.
    ProjectList takeReadRows(ReadRows &read);
    void logSkippedRow(const QString &id, const QString &reason);
    // Reads the kit's stored work log, applies the change and stores the result, all in one
    // transaction; publishes the result when the kit is in memory. Nothing is written when the
    // change gives nothing.
    QCoro::Task<> changeWorkLog(QString projectId, WorkLogChange change);
    void publishWithout(const QString &projectId, bool wishlist);

    std::shared_ptr<SyncDatabase> m_database;
    Subscription m_collectionWatch;
    Subscription m_wishlistWatch;
    // kits in neither list: their wishlist flag is neither 0 nor 1
    Subscription m_unlistedWatch;
    QSet<QString> m_loggedSkippedRows;
    LifeToken m_life;
};

} // namespace dazz
