/*
 * Collects analytics batches: a posted body is parsed, checked whole, tied to a user where the
 * token allows it, and stored as one row. The check runs before the insert, so a single bad event
 * refuses the batch and leaves no row behind. The insert relies on that check, because it reads
 * the fields without testing them again.
 */
#include "events_routes.h"

#include <chrono>

#include <httplib.h>

#include "backend_context.h"
#include "route_helpers.h"
#include "storage.h"
#include "utils/bounded_json.h"

namespace dazz::backend {
namespace {

constexpr const char *kEventsRoutesSchema = R"sql(
CREATE TABLE IF NOT EXISTS analytics_batches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_at INTEGER NOT NULL,
    uid TEXT,
    session_id TEXT NOT NULL,
    device_id TEXT NOT NULL,
    user_agent TEXT NOT NULL,
    accept_language TEXT NOT NULL,
    event_count INTEGER NOT NULL,
    body TEXT NOT NULL
);
)sql";

// A batch names its session and device and carries events with a name and an insert id.
void requireBatch(const Json &body)
{
    // Called for the check alone; the returned text is dropped. A missing sessionId answers 400
    // MISSING_SESSIONID.
    requireString(body, "sessionId");
    requireString(body, "deviceId");
    const auto events = body.find("events");
    // An empty array passes and is stored with an event_count of 0.
    if (events == body.end() || !events->is_array())
        throw HttpFailure(400, "MISSING_EVENTS");
    for (const Json &event : *events) {
        if (!event.is_object())
            throw HttpFailure(400, "INVALID_EVENT");
        requireString(event, "name");
        requireString(event, "insertId");
    }
}

} // namespace

void registerEventsRoutes(BackendContext &context)
{
    context.storage().executeScript(kEventsRoutesSchema);
    context.server().Post(
        "/api/events", [&context](const httplib::Request &request, httplib::Response &response) {
            const Json body = parseJsonObject(request);
            requireBatch(body);
            // an unknown or expired token still delivers the events, only without a user
            const std::optional<std::string> uid = context.authenticatedUser(request);
            // Reading a missing key of a const Json is undefined, so requireBatch has to come
            // first.
            const auto events = body["events"].size();
            // The body column takes the request text itself, not a new dump of the parsed value,
            // so fields that are not checked here are kept too.
            context.storage().execute(
                "INSERT INTO analytics_batches (received_at, uid, session_id, device_id, "
                "user_agent, accept_language, event_count, body) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                {nowMilliseconds(),
                 uid ? SqlValue(*uid) : SqlValue(nullptr),
                 body["sessionId"].get<std::string>(),
                 body["deviceId"].get<std::string>(),
                 request.get_header_value("User-Agent"),
                 request.get_header_value("Accept-Language"),
                 static_cast<std::int64_t>(events),
                 request.body});
            sendJson(response, Json{{"accepted", events}});
        });
}

} // namespace dazz::backend
