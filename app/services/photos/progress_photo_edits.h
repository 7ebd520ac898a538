#pragma once

#include <QCoroTask>
#include <QString>

namespace dazz {

class ImageUploadsService;
class ProjectsRepository;

// The gallery's writes. Each changes the photo of that URL inside one write over the list as
// stored, so photos added meanwhile (another screen, a download) are kept. They yield false
// when the photo is no longer stored (nothing written) and throw what the write throws
// (ProjectNotFoundError for a kit that is gone).

QCoro::Task<bool>
renameProgressPhoto(ProjectsRepository &repository, QString projectId, QString url, QString title);

// Releases the photo from storage once the write went through; `uploads` may be null.
QCoro::Task<bool> deleteProgressPhoto(ProjectsRepository &repository,
                                      ImageUploadsService *uploads,
                                      QString projectId,
                                      QString url);

} // namespace dazz
