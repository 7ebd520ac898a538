/*
 * Follows one stored kit through the repository's stream and passes it on when its content has
 * changed. Adding work time does not touch the copy held here; a kit changed by it arrives through
 * the subscription like any other change.
 */
#include "blocs/project_viewer_controller.h"

#include <chrono>

#include "repos/projects_repository.h"

namespace dazz {

ProjectViewerController::ProjectViewerController(ProjectsRepository &repository,
                                                 Project project,
                                                 AnalyticsManager &analytics)
    : m_repository(repository)
    , m_analytics(analytics)
    , m_syncedProject(project)
{
    // the stream names every change of either list; only a found kit that differs is news
    m_subscription = m_repository.listenToProject(
        project.documentID().value_or(QString()), [this](const std::optional<Project> &found) {
            if (found && *found != m_syncedProject.value())
                m_syncedProject.add(*found);
        });
}

ProjectViewerController::~ProjectViewerController()
{
    dispose();
}

qint64 ProjectViewerController::wholeMinutesOf(const WorkLogRecord &record)
{
    // The cast truncates, so a record of 59 seconds reports 0 minutes.
    return std::chrono::duration_cast<std::chrono::minutes>(record.duration()).count();
}

QCoro::Task<> ProjectViewerController::addProjectWorkInterval(WorkLogRecord record)
{
    // Read before the move below hands the record over.
    m_analytics.timeTrackTimeAdded(wholeMinutesOf(record));
    co_await m_repository.addProjectWorkInterval(project().documentID().value_or(QString()),
                                                 std::move(record));
}

void ProjectViewerController::dispose()
{
    // Cancelled before the subject closes, so no late kit is added to a closed stream.
    m_subscription.cancel();
    m_syncedProject.close();
}

} // namespace dazz
