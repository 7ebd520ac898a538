/*
 * Deletes files in one folder that match a few name patterns and were last changed more than a day
 * before the given time.
 */
#include "services/photos/temporary_pictures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace dazz {

int removeOldTemporaryPictures(const QString &folder, std::chrono::system_clock::time_point now)
{
    const qint64 nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const qint64 dayMs = 24LL * 3600 * 1000;
    int removed = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {u"pasted_*"_s, u"kit_check_*"_s, u"kit_link_cover_*"_s}, QDir::Files);
    for (const QFileInfo &file : files) {
        // A file exactly 24 hours old stays. One that cannot be deleted is not counted, and the
        // loop goes on.
        if (nowMs - file.lastModified().toMSecsSinceEpoch() > dayMs
            && QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace dazz
