#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace dazz {

// Bytes free for this user on the volume of `folder`; none, with a warning logged, when the
// system cannot tell.
std::optional<std::int64_t> freeDiskSpace(const QString &folder);

} // namespace dazz
