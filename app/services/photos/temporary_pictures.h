#pragma once

#include <chrono>

#include <QString>

namespace dazz {

// Removes the pictures the app leaves in the temporary folder ("pasted_…" clipboard images,
// "kit_check_…" crops, "kit_link_cover_…" shop covers) once they are over a day old; younger ones
// may still be on their way. Returns how many went.
int removeOldTemporaryPictures(const QString &folder, std::chrono::system_clock::time_point now);

} // namespace dazz
