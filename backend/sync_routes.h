#pragma once

#include <string>

#include "json_helpers.h"

namespace dazz::backend {

class BackendContext;
class Storage;

// The stand-in sync service: per user, the server's copy of the four synced tables.
// POST /api/sync/upload applies the app's queued changes; GET /api/sync/stream hands them out
// again (see sync_routes.cpp for the download protocol).
void registerSyncRoutes(BackendContext &context);

// Stores a whole row for `user` as an upload's PUT would (the next download hands it out).
void putSyncRow(Storage &storage,
                const std::string &user,
                const std::string &table,
                const std::string &id,
                const Json &data);

} // namespace dazz::backend
