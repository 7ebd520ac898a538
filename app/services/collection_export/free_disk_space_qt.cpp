/*
 * Wraps the Qt-free query for callers with a QString, handing the path over as UTF-16 and logging
 * the reason for a failure.
 */
#include "services/collection_export/free_disk_space_qt.h"

#include <limits>
#include <string>

#include "services/collection_export/free_disk_space.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

std::optional<std::int64_t> freeDiskSpace(const QString &folder)
{
    std::string error;
    const auto free = queryFreeDiskSpace(std::filesystem::path(folder.toStdU16String()), error);
    if (!free) {
        logger().warning(u"Free disk space unknown: "_s + QString::fromStdString(error));
        return std::nullopt;
    }
    // Capped at the largest signed value, so that a huge count cannot turn negative in the cast.
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(*free, std::numeric_limits<std::int64_t>::max()));
}

} // namespace dazz
