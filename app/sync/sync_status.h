#pragma once

#include <cstdint>
#include <exception>
#include <optional>

#include "utils/clock.h"

namespace dazz {

// What the sync client last knew. hasSynced and lastSyncedAt are kept in the file.
struct SyncStatus
{
    bool connected = false;
    bool downloading = false;
    bool uploading = false;
    // A full download has completed into this file, in this run or an earlier one.
    bool hasSynced = false;
    std::optional<Instant> lastSyncedAt;
    // The failure of the last download or upload attempt; null after a success.
    std::exception_ptr downloadError;
    std::exception_ptr uploadError;
    // Local changes the backend refused for good, kept in the file (SyncDatabase::refusedWrites).
    std::int64_t refusedWrites = 0;

    bool operator==(const SyncStatus &) const = default;
};

} // namespace dazz
