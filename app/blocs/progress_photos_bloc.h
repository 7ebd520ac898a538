#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "models/project.h"
#include "services/photos/photo_outbox.h"
#include "utils/state_holder.h"
#include "utils/subscription.h"

namespace dazz {

class ProjectsRepository;

// A photo of this kit still in the outbox: waiting, retrying, or stopped with a failure.
struct PendingProgressPhoto
{
    QString entryId;
    QString title;
    std::optional<OutboxFailure> failure;
    QString file; // the outbox's copy of the picture
    bool operator==(const PendingProgressPhoto &) const = default;
};

struct ProgressPhotosState
{
    QList<ProgressImageRecord> progressImages; // stored order, oldest first
    std::optional<double> uploadProgress;      // none when unknown or idle
    bool isUploadInProgress = false;
    std::optional<Project> syncedProject; // none once the kit no longer exists
    QList<PendingProgressPhoto> pendingPhotos;
    bool operator==(const ProgressPhotosState &) const = default;
};

// The progress photos of one kit: follows the kit in the repository and hands new photos to the
// user's photo outbox, which uploads them and appends their records to the stored kit, so a
// photo survives a failed upload, a closed screen and a restart. One per screen showing the
// kit; UI thread. The repository and the outbox must outlive it.
class ProgressPhotosBloc final : public StateHolder<ProgressPhotosState>
{
public:
    ProgressPhotosBloc(const Project &project,
                       ProjectsRepository &repository,
                       PhotoOutbox &outbox,
                       QString userId);
    ~ProgressPhotosBloc() override;

    // Follows the kit and the outbox; a second call replaces the subscriptions.
    void watchAll();
    // Copies the file into the outbox and starts its upload. False (logged) when the copy
    // cannot be made; nothing is kept then.
    bool uploadSelectedFile(const QString &path, const QString &title);
    void removePendingPhoto(const QString &entryId);
    void close() override;

    const QString &userId() const { return m_userId; }

private:
    void onOutbox(const OutboxStatus &status);

    ProjectsRepository &m_repository;
    PhotoOutbox &m_outbox;
    QString m_userId;
    QString m_projectId;
    Subscription m_projectSubscription;
    Subscription m_outboxSubscription;
};

} // namespace dazz
