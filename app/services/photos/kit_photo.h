#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "models/project.h"

namespace dazz {

class ImageUploadsService;
class ProjectsRepository;

using KitPhotoLoader = std::function<QCoro::Task<QString>(QString url)>;

// The loader kitPhotoFile uses: the image cache's file for the URL unless replaced (tests).
KitPhotoLoader &kitPhotoLoader();
// The kit photo as a local file (cached while fresh, else downloaded first). Throws what the
// download throws.
QCoro::Task<QString> kitPhotoFile(QString url);

// The crop frame's proportion for a kit: its longer side over its shorter one when both are
// given and above zero; none (a free frame) otherwise.
std::optional<double> kitPhotoAspectRatio(const std::optional<PictureDimensions> &dimensions);

// Uploads `file` as the kit's new cover and makes it the cover in one write that changes the
// cover alone; then releases the old one. False (logged) when the upload or the write failed,
// the kit is gone or its cover changed meanwhile; the new upload is released then.
QCoro::Task<bool> replaceKitPhoto(QString file,
                                  QString projectId,
                                  ProjectsRepository &repository,
                                  ImageUploadsService &uploads);

} // namespace dazz
