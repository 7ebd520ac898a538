#pragma once

#include <QCoroTask>

#include "models/project.h"
#include "services/analytics_manager.h"
#include "utils/subject.h"
#include "utils/subscription.h"

namespace dazz {

class ProjectsRepository;

// Keeps one stored kit up to date for a screen that shows it (the desktop inspector) and adds
// past time to its work log. A kit that leaves the repository's lists (deleted elsewhere)
// stays as last known. Made by its screen with a stored kit and disposed with it; it never
// changes which kit it follows. UI thread only; addProjectWorkInterval throws what the
// repository throws.
class ProjectViewerController
{
public:
    // The repository must outlive the controller.
    ProjectViewerController(ProjectsRepository &repository,
                            Project project,
                            AnalyticsManager &analytics = AnalyticsManager::instance());
    ProjectViewerController(const ProjectViewerController &) = delete;
    ProjectViewerController &operator=(const ProjectViewerController &) = delete;
    ~ProjectViewerController();

    // The kit as the repository holds it now; replays the latest to a new listener.
    BehaviorSubject<Project> &syncedProject() { return m_syncedProject; }

    const Project &project() const { return m_syncedProject.value(); }

    // Completes once the repository has stored it; the analytics event goes out first.
    QCoro::Task<> addProjectWorkInterval(WorkLogRecord record);

    // Stops following the kit and closes the stream; a second call does nothing.
    void dispose();

    // Whole minutes of a record's time worked, cut off (89 min 59 s is 89).
    static qint64 wholeMinutesOf(const WorkLogRecord &record);

private:
    ProjectsRepository &m_repository;
    AnalyticsManager &m_analytics;
    BehaviorSubject<Project> m_syncedProject;
    Subscription m_subscription;
};

} // namespace dazz
