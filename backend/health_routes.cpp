/*
 * Answers a fixed reply without touching storage, so it shows only that the server takes requests.
 */
#include "health_routes.h"

#include <httplib.h>

#include "backend_context.h"

namespace dazz::backend {

void registerHealthRoutes(BackendContext &context)
{
    context.server().Get("/health", [](const httplib::Request &, httplib::Response &response) {
        sendJson(response, Json{{"status", "ok"}});
    });
}

} // namespace dazz::backend
