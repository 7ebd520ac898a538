/*
 * Answers any client key with the same flags payload: the JSON file from the data folder when it
 * can be opened, else a built-in one. The file is looked up per request, so it can be added,
 * edited or removed while the server runs.
 */
#include "feature_flags_routes.h"

#include <array>
#include <fstream>

#include <httplib.h>

#include "backend_context.h"
#include "utils/bounded_json.h"

namespace dazz::backend {
namespace {

// Only the built-in payload uses these keys; a file replaces it whole, so a flag left out there is
// not filled in.
constexpr std::array kFlagKeys{
    "dazzloom-stats",
    "dazzloom-tags",
    "dazzloom-abandoned-status",
    "dazzloom-canvas-sizes",
    "dazzloom-catalogue",
    "dazzloom-collection-export",
    "dazzloom-kit-autofill",
    "dazzloom-kit-check",
    "dazzloom-legend-scan",
    "dazzloom-legend-symbols",
    "dazzloom-sticker-sheet",
};

Json builtInPayload()
{
    Json features = Json::object();
    for (const char *key : kFlagKeys)
        features[key] = Json{{"defaultValue", true}, {"rules", Json::array()}};
    return Json{{"status", 200}, {"features", features}};
}

} // namespace

void registerFeatureFlagsRoutes(BackendContext &context)
{
    const auto file = context.dataDir() / "feature_flags.json";
    context.server().Get(R"(/api/features/([^/]+))",
                         [file](const httplib::Request &, httplib::Response &response) {
                             // Opened just to see whether it is there: parseJsonFile treats an
                             // absent file as empty text and so cannot tell it from a broken one.
                             std::ifstream in(file);
                             if (!in) {
                                 sendJson(response, builtInPayload());
                                 return;
                             }
                             Json payload = parseJsonFile(file, kSmallJsonBytes);
                             if (payload.is_discarded())
                                 throw HttpFailure(500, "feature_flags.json is not JSON");
                             sendJson(response, payload);
                         });
}

} // namespace dazz::backend
