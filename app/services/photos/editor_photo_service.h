#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

namespace dazz {

class ImageUploadsService;
class PhotoOutbox;

// What the kit editor needs of the photo store: upload a cover now, release photos, and
// leave a cover that could not go now with the outbox. UI thread; outlives every editor.
class EditorPhotoService
{
public:
    virtual ~EditorPhotoService() = default;
    // The photo's public URL; throws PhotoUploadException.
    virtual QCoro::Task<QString> uploadCover(QString picturePath) = 0;
    // Starts the release and returns at once; none does nothing.
    virtual void releasePhoto(const std::optional<QString> &url) = 0;
    // The outbox uploads the picture and makes it the kit's cover, as long as the stored cover
    // is still `replacing`. Throws OutboxWriteError when the picture cannot be kept.
    virtual void queueCover(const QString &projectId,
                            const QString &picturePath,
                            const std::optional<QString> &replacing) = 0;
};

// The editor's photo service over the process's uploads service and the user's outbox.
class OutboxEditorPhotoService final : public EditorPhotoService
{
public:
    OutboxEditorPhotoService(ImageUploadsService &uploads, PhotoOutbox &outbox);

    QCoro::Task<QString> uploadCover(QString picturePath) override;
    void releasePhoto(const std::optional<QString> &url) override;
    void queueCover(const QString &projectId,
                    const QString &picturePath,
                    const std::optional<QString> &replacing) override;

private:
    ImageUploadsService &m_uploads;
    PhotoOutbox &m_outbox;
};

} // namespace dazz
