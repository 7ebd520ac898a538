/*
 * Serves the remote configuration from a file in the data folder, or fixed entries when that file
 * cannot be opened.
 */
#include "remote_config_routes.h"

#include <fstream>

#include <httplib.h>

#include "backend_context.h"
#include "utils/bounded_json.h"

namespace dazz::backend {

void registerRemoteConfigRoutes(BackendContext &context)
{
    const auto file = context.dataDir() / "remote_config.json";
    context.server().Get("/api/remote-config",
                         [file](const httplib::Request &, httplib::Response &response) {
                             // Opened anew for each request, so an edit takes effect without a
                             // restart. The stream just tests that the file can be read;
                             // parseJsonFile gets the path.
                             std::ifstream in(file);
                             if (!in) {
                                 sendJson(response,
                                          Json{{"entries",
                                                {{"version_nudge_update", "1.0.0"},
                                                 {"version_force_update", "1.0.0"},
                                                 {"promotions_repo", ""},
                                                 {"current_promotion", ""},
                                                 {"photos_on_hetzner", "false"}}}});
                                 return;
                             }
                             Json entries = parseJsonFile(file, kSmallJsonBytes);
                             // A broken file answers 500 instead of falling back to the built-in
                             // entries. A good one replaces them as a whole, so keys it leaves out
                             // are absent from the answer.
                             if (entries.is_discarded() || !entries.is_object())
                                 throw HttpFailure(500, "remote_config.json is not a JSON object");
                             sendJson(response, Json{{"entries", entries}});
                         });
}

} // namespace dazz::backend
