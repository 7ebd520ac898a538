#pragma once

namespace dazz::backend {

class BackendContext;

// POST /api/events: the event collector. Each accepted batch is kept as it arrived in the
// table analytics_batches (with the sender's verified user id, when it has a valid token), so
// the local run and the tests can read what the app sent. A body that is no batch answers 400.
void registerEventsRoutes(BackendContext &context);

} // namespace dazz::backend
