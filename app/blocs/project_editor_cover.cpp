// ProjectEditorController: the cover picture, its uploads and the cover match. Answers that
// arrive out of order are matched to their request by the two generation counters.

#include "blocs/project_editor_controller.h"
#include "services/analytics_manager.h"
#include "services/photos/editor_photo_service.h"
#include "services/photos/photos_api.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

// Uploads the picture and makes its URL the edited cover. The URL is returned only if this upload
// is still the current one when it ends; a failed, overtaken or cut-off upload returns none, also
// when the picture was kept as the pending cover.
QCoro::Task<std::optional<QString>> ProjectEditorController::uploadImage(QString picturePath,
                                                                         bool checkForSameKit)
{
    if (m_imageEditState.isClosed())
        co_return std::nullopt;
    // Taken before the first suspension, because the controller can be destroyed while the upload
    // is awaited. The photo service is held in a local pointer for the same reason: a stale photo
    // must still be released without reading a member.
    const OwnerGuard alive(m_life);
    EditorPhotoService *const photos = &m_photos;
    // Two uploads in a row get, say, 1 and 2. When the first one answers, it finds the counter at
    // 2, not 1, and releases its photo instead of replacing the newer picture.
    const int generation = ++m_imageGeneration;
    // Stays set while the upload runs, so that a save in the meantime can hand the picture to
    // queuePendingCover.
    m_uploadingCover = picturePath;
    m_coverError.add(std::nullopt);
    m_imageEditState.add(ProjectImageEditState::ImageUploading);
    if (checkForSameKit)
        startCoverCheck(picturePath);

    std::optional<CoverUploadError> error;
    bool transient = false;
    try {
        // an answer after the editor went has nobody to show it: it is released
        std::function<void(QString &)> releaseLate = [photos](QString &late) {
            photos->releasePhoto(late);
        };
        QCoro::Task<std::optional<QString>> sending =
            untilCancelled(photos->uploadCover(picturePath), m_uploadWaits, std::move(releaseLate));
        const std::optional<QString> answer = co_await std::move(sending);
        if (!answer)
            co_return std::nullopt;
        const QString url = *answer;
        // The order matters: alive is tested first, so the members after it are not read once the
        // controller is gone.
        if (!alive || m_editedProject.isClosed() || m_imageGeneration != generation) {
            // a newer picture, a removed cover or a closed editor: nobody shows this one
            photos->releasePhoto(url);
            co_return std::nullopt;
        }
        m_uploadingCover.reset();
        // save() looks here to tell a cover uploaded in this editor from one that belonged to a
        // deleted kit.
        m_uploadedImageUrls.append(url);
        m_pendingCover.add(std::nullopt);
        replaceEdited(edited().copyWith({.imageUrl = url}));
        m_imageEditState.add(ProjectImageEditState::ImageSet);
        co_return url;
    } catch (const PhotoUploadException &e) {
        logger().error(u"kit cover upload failed: "_s + e.toString());
        transient = isTransientUploadFailure(e);
        // Chosen for a transient failure too, but published further down only when the failure is
        // not transient.
        error =
            e.stage() == u"compress"_s ? CoverUploadError::Unreadable : CoverUploadError::Refused;
    } catch (const Error &e) {
        logger().error(u"kit cover upload failed: "_s + e.toString());
        error = CoverUploadError::Refused;
    }
    if (!alive || m_imageEditState.isClosed() || m_imageGeneration != generation)
        co_return std::nullopt;
    m_uploadingCover.reset();
    // offline: the picture stays as the pending cover and goes with the save
    if (transient)
        m_pendingCover.add(picturePath);
    else
        m_coverError.add(error);
    // A failed replacement doesn't take away what was there: with an earlier URL or a pending
    // picture the state goes back to ImageSet, even while an error is shown.
    const bool hasCover = edited().imageUrl() || m_pendingCover.value();
    m_imageEditState.add(hasCover ? ProjectImageEditState::ImageSet
                                  : ProjectImageEditState::ImageNotSet);
    co_return std::nullopt;
}

// Passes false for the check, so a cover match already shown stays as it is.
QCoro::Task<std::optional<QString>> ProjectEditorController::uploadCroppedImage(QString picturePath)
{
    m_analytics.kitPhotoCropped(u"editor"_s);
    co_return co_await uploadImage(std::move(picturePath), false);
}

void ProjectEditorController::removeCover()
{
    ++m_imageGeneration;
    m_coverMatch.add(std::nullopt);
    // The check has its own counter, so it is moved on as well; otherwise a check still running
    // could publish a match for the removed picture.
    ++m_coverCheckGeneration;
    m_uploadingCover.reset();
    m_pendingCover.add(std::nullopt);
    m_coverError.add(std::nullopt);
    replaceEdited(edited().copyWith({.imageUrl = std::nullopt}));
    m_imageEditState.add(ProjectImageEditState::ImageNotSet);
}

// Runs for a new kit or a stored wish list kit. On the early returns the counter and the current
// match stay untouched.
void ProjectEditorController::startCoverCheck(const QString &picturePath)
{
    if (!m_coverChecker)
        return;
    const auto &stored = m_syncedProject.value();
    if (stored && !stored->isWishList())
        return;
    const int generation = ++m_coverCheckGeneration;
    m_coverMatch.add(std::nullopt);
    fireAndForget(runCoverCheck(picturePath, generation), u"kit cover check"_s);
}

// Takes the path by value, since the coroutine runs on after the caller's reference has ended.
QCoro::Task<> ProjectEditorController::runCoverCheck(QString picturePath, int generation)
{
    const OwnerGuard alive(m_life);
    KitCoverChecker *const checker = m_coverChecker;
    const auto &stored = m_syncedProject.value();
    // Read before the wait: the stored kit's own ID is handed over so that it can be left out of
    // its matches.
    const std::optional<QString> exclude = stored ? stored->documentID() : std::nullopt;
    const auto match = co_await checker->strongMatchFor(picturePath, exclude);
    if (!alive || m_coverMatch.isClosed() || m_coverCheckGeneration != generation)
        co_return;
    m_coverMatch.add(match ? std::optional(KitCoverMatch{picturePath, *match}) : std::nullopt);
}

void ProjectEditorController::answerCoverMatch(bool same)
{
    if (!m_coverMatch.hasValue() || !m_coverMatch.value())
        return;
    if (m_coverChecker)
        m_coverChecker->logFeedback(m_coverMatch.value()->match, same);
    // "Not the same" takes the match away, while "same" leaves it in place for later actions to be
    // logged against.
    if (!same)
        m_coverMatch.add(std::nullopt);
}

void ProjectEditorController::logCoverMatchAction(const QString &action)
{
    if (!m_coverChecker)
        return;
    // The conditional makes a temporary copy, and the const reference keeps it alive to the end of
    // the function.
    const auto &shown = m_coverMatch.hasValue() ? m_coverMatch.value() : std::nullopt;
    m_coverChecker->logAction(action, shown ? std::optional(shown->match) : std::nullopt);
}

} // namespace dazz
