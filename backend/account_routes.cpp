/*
 * Wires account deletion to the context: the uid comes from requireUser, so if that throws,
 * nothing has been removed and no success is sent.
 */
#include "account_routes.h"

#include <httplib.h>

#include "backend_context.h"

namespace dazz::backend {

void registerAccountRoutes(BackendContext &context)
{
    context.server().Delete(
        "/api/account", [&context](const httplib::Request &request, httplib::Response &response) {
            const std::string uid = context.requireUser(request);
            context.removeAccountData(uid);
            sendJson(response, Json{{"deleted", true}});
        });
}

} // namespace dazz::backend
