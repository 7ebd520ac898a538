#pragma once

namespace dazz::backend {

class BackendContext;

// GET /health: {"status": "ok"} while the server runs; for scripts waiting on it.
void registerHealthRoutes(BackendContext &context);

} // namespace dazz::backend
