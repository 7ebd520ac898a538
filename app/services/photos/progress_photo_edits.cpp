/*
 * Renames or deletes a gallery photo by handing the repository a change function that maps the
 * stored list to a new one, or to nullopt when the URL is not in it. The function reports through
 * a shared flag whether it matched, and the coroutine returns that flag once the write is done.
 */
#include "services/photos/progress_photo_edits.h"

#include <memory>

#include "repos/projects_repository.h"
#include "services/photos/image_uploads_service.h"

namespace dazz {

QCoro::Task<bool>
renameProgressPhoto(ProjectsRepository &repository, QString projectId, QString url, QString title)
{
    // The change function holds its own reference to the flag, so the flag lives as long as the
    // function does.
    auto found = std::make_shared<bool>(false);
    ProjectsRepository::ProgressImagesChange change =
        [url, title, found](
            const QList<ProgressImageRecord> &stored) -> std::optional<QList<ProgressImageRecord>> {
        QList<ProgressImageRecord> next = stored;
        *found = false;
        for (ProgressImageRecord &record : next) {
            // The loop goes on after a match, so duplicates of the URL are all renamed.
            if (record.imageUrl() == url) {
                *found = true;
                record = record.copyWith({.title = title});
            }
        }
        if (!*found)
            return std::nullopt;
        return next;
    };
    co_await repository.changeProjectProgressImages(std::move(projectId), std::move(change));
    co_return *found;
}

QCoro::Task<bool> deleteProgressPhoto(ProjectsRepository &repository,
                                      ImageUploadsService *uploads,
                                      QString projectId,
                                      QString url)
{
    auto found = std::make_shared<bool>(false);
    ProjectsRepository::ProgressImagesChange change =
        [url, found](
            const QList<ProgressImageRecord> &stored) -> std::optional<QList<ProgressImageRecord>> {
        // Removes duplicates of the URL together, so none is left pointing at a photo that is
        // about to be released.
        QList<ProgressImageRecord> next = stored;
        *found =
            next.removeIf([&url](const ProgressImageRecord &r) { return r.imageUrl() == url; }) > 0;
        if (!*found)
            return std::nullopt;
        return next;
    };
    // If this throws, the release below is skipped and the photo stays in storage.
    co_await repository.changeProjectProgressImages(std::move(projectId), std::move(change));
    // only once no stored record names it any more
    if (*found && uploads)
        uploads->releaseDeletedProgressPhoto(url);
    co_return *found;
}

} // namespace dazz
