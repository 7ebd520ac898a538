#pragma once

namespace dazz::backend {

class BackendContext;

// GET /api/features/<client key>: the features payload of the flag service. The file
// "feature_flags.json" in the data folder replaces the built-in one, which has every flag on.
void registerFeatureFlagsRoutes(BackendContext &context);

} // namespace dazz::backend
