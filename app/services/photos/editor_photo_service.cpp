/*
 * Hands cover uploads and releases to the uploads service, and covers that have to wait to the
 * outbox.
 */
#include "services/photos/editor_photo_service.h"

#include "services/photos/image_uploads_service.h"
#include "services/photos/photo_outbox.h"

namespace dazz {

OutboxEditorPhotoService::OutboxEditorPhotoService(ImageUploadsService &uploads,
                                                   PhotoOutbox &outbox)
    : m_uploads(uploads)
    , m_outbox(outbox)
{}

QCoro::Task<QString> OutboxEditorPhotoService::uploadCover(QString picturePath)
{
    // The upload is reached through a local pointer, so nothing after the suspension reads a
    // member of this object.
    ImageUploadsService *const uploads = &m_uploads;
    co_return co_await uploads->compressAndUploadImageFile(std::move(picturePath));
}

void OutboxEditorPhotoService::releasePhoto(const std::optional<QString> &url)
{
    m_uploads.releasePhoto(url);
}

void OutboxEditorPhotoService::queueCover(const QString &projectId,
                                          const QString &picturePath,
                                          const std::optional<QString> &replacing)
{
    // Nothing is uploaded here; replacing travels along for the outbox's later check.
    m_outbox.addCover(projectId, picturePath, replacing);
}

} // namespace dazz
