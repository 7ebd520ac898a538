#pragma once

namespace dazz::backend {

class BackendContext;

// The stand-in sync service: per user, the server's copy of the four synced tables.
// POST /api/sync/upload applies the app's queued changes; GET /api/sync/stream hands them out
// again (see sync_routes.cpp for the download protocol).
void registerSyncRoutes(BackendContext &context);

} // namespace dazz::backend
