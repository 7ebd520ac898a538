/*
 * Makes sure a file exists and that group and others have no access to it, creating it or
 * narrowing its permissions as needed.
 */
#include "utils/owner_only_file.h"

#include <QFile>

namespace dazz {

bool ensureOwnerOnlyFile(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        // created with these permissions, not narrowed afterwards; a racing creator wins
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyPermissions))
            return true;
        // Still missing means creation failed; if it exists now, someone else made it and its
        // permissions need the check below.
        if (!file.exists())
            return false;
    }
    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                 | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                 | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((QFile::permissions(path) & kOthers) == 0)
        return true;
    return QFile::setPermissions(path, kOwnerOnlyPermissions);
}

} // namespace dazz
