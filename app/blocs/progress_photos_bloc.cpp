/*
 * Joins two streams into one state for a kit's progress photos: the stored project and the outbox
 * of photos still waiting to upload. watchAll() starts both, and each listener copies the current
 * state and replaces only its own fields, so neither wipes out the other's. Uploads and removals
 * go to the outbox and show up through its next status.
 */
#include "blocs/progress_photos_bloc.h"

#include "repos/projects_repository.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

ProgressPhotosBloc::ProgressPhotosBloc(const Project &project,
                                       ProjectsRepository &repository,
                                       PhotoOutbox &outbox,
                                       QString userId)
    : StateHolder(ProgressPhotosState{project.progressImages(), std::nullopt, false, project, {}})
    , m_repository(repository)
    , m_outbox(outbox)
    , m_userId(std::move(userId))
    , m_projectId(project.documentID().value_or(QString()))
{}

ProgressPhotosBloc::~ProgressPhotosBloc()
{
    close();
}

void ProgressPhotosBloc::watchAll()
{
    // Cancelling first keeps a repeated call from leaving two listeners per stream.
    m_projectSubscription.cancel();
    m_outboxSubscription.cancel();
    m_projectSubscription =
        m_repository.listenToProject(m_projectId, [this](const std::optional<Project> &project) {
            logger().trace(
                u"_subscriptionSyncedProject = "_s
                + (project ? QString::number(project->progressImages().size()) : u"null"_s));
            // A missing project empties the photo list, while the pending photos stay as they are.
            ProgressPhotosState next = state();
            next.progressImages =
                project ? project->progressImages() : QList<ProgressImageRecord>{};
            next.syncedProject = project;
            emit(std::move(next));
        });
    m_outboxSubscription =
        m_outbox.listen([this](const OutboxStatus &status) { onOutbox(status); });
}

void ProgressPhotosBloc::onOutbox(const OutboxStatus &status)
{
    ProgressPhotosState next = state();
    // Rebuilt from the full status each time, so entries that have left the outbox disappear here
    // too.
    next.pendingPhotos.clear();
    bool active = false;
    for (const OutboxEntry &entry : status.entries) {
        // a cover on its way is no progress photo
        if (entry.projectId != m_projectId || entry.kind != OutboxEntryKind::ProgressPhoto)
            continue;
        next.pendingPhotos.append({entry.id, entry.title, entry.failure, m_outbox.pathOf(entry)});
        active = active || status.activeId == entry.id;
    }
    next.isUploadInProgress = active;
    // The progress belongs to the outbox's active entry. If that is another kit's photo or a
    // cover, this kit shows no upload.
    next.uploadProgress = active ? status.progress : std::nullopt;
    if (active && status.progress)
        logger().trace(u"Progress Updated: %1"_s.arg(*status.progress));
    emit(std::move(next));
}

// True means the outbox took the photo, not that it was uploaded. An Error from the outbox is
// logged and becomes false.
bool ProgressPhotosBloc::uploadSelectedFile(const QString &path, const QString &title)
{
    if (isClosed())
        return false;
    try {
        m_outbox.addProgressPhoto(m_projectId, path, title);
        return true;
    } catch (const Error &e) {
        logger().error(u"progress photo not kept: id=%1: %2"_s.arg(m_projectId, e.toString()));
        return false;
    }
}

void ProgressPhotosBloc::removePendingPhoto(const QString &entryId)
{
    m_outbox.remove(entryId);
}

void ProgressPhotosBloc::close()
{
    // The listeners capture this and emit states, so they end before the holder closes. The
    // destructor takes the same path.
    m_projectSubscription.cancel();
    m_outboxSubscription.cancel();
    StateHolder::close();
}

} // namespace dazz
