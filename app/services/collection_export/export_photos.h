#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "models/project.h"

namespace dazz {

class AppLocalizations;

// One photo of the collection as the archive holds it.
struct ExportPhotoRef
{
    const Project *kit = nullptr; // in the snapshot, which outlives the run
    QString link;
    QString folder; // the kit's folder inside the archive
    QString name;   // "cover" or "progress-07", without extension
    std::optional<QString> title;
};

// Why a link could not be downloaded.
struct ExportPhotoFailure
{
    QString reason; // "not a web link", "HTTP 404", "timed out", "no connection"
    bool retryable = false;
};

// A name usable as a folder on every system: no reserved characters or control characters,
// white space collapsed, at most 60 UTF-16 units without splitting a character, no trailing
// points or blanks, and a "_" after names Windows reserves (Con, NUL, COM1…). `fallback`
// when nothing is left.
QString exportSafeName(const std::optional<QString> &name, const QString &fallback);

// The photos of the kits in order: folders made unique without regard to case (Rose,
// Rose (2), rose (3)), the cover first, progress photos numbered by position.
std::vector<ExportPhotoRef> exportPhotoRefs(const QList<Project> &kits, const QString &untitled);

// SHA-1 of the link's UTF-8 bytes, 40 lower-case hexadecimal digits.
QString exportCacheKey(const QString &link);
// jpg, jpeg, png, webp, heic or gif from the last path segment, in lower case; else none.
std::optional<QString> extensionFromUrl(const QString &link);
// From a content type such as "image/webp; q=1"; "jpg" for anything unknown.
QString extensionFromContentType(const QByteArray &contentType);

// The text of "photos_not_downloaded.txt": a note, an empty line, one line per photo, and a
// final line end.
QString missingPhotosText(const std::vector<std::pair<ExportPhotoRef, ExportPhotoFailure>> &missing,
                          const AppLocalizations &l10n);

} // namespace dazz
