#pragma once

#include <QFileDevice>
#include <QString>

namespace dazz {

// Read and write for the user only: files that hold the user's data or e-mail address.
inline constexpr QFileDevice::Permissions kOwnerOnlyPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates an empty `path` owner-only when it is missing and narrows an existing one, so a
// program that opens it next (SQLite) never finds it readable by others. Any thread; false
// when the file could not be created or narrowed.
bool ensureOwnerOnlyFile(const QString &path);

} // namespace dazz
