#pragma once

namespace dazz::backend {

class BackendContext;

// GET /api/remote-config: {"entries": {key: text}}. The file "remote_config.json" in the data
// folder (an object of entries) replaces the built-in values, which equal the app's defaults.
void registerRemoteConfigRoutes(BackendContext &context);

} // namespace dazz::backend
