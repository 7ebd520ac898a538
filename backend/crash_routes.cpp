/*
 * Receives crash envelopes over HTTP, checks their form and stores each as one row. The handler
 * first validates the key from the auth header, then parseEnvelope() walks the body line by line
 * and picks out the event id and the first event. Bad input leaves through HttpFailure before the
 * insert, so a refused envelope leaves no row.
 */
#include "crash_routes.h"

#include <algorithm>
#include <chrono>

#include <httplib.h>

#include "backend_context.h"
#include "route_helpers.h"
#include "storage.h"
#include "utils/bounded_json.h"

namespace dazz::backend {
namespace {

constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS crash_envelopes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    received_at INTEGER NOT NULL,
    project_id TEXT NOT NULL,
    public_key TEXT NOT NULL,
    event_id TEXT NOT NULL,
    event TEXT,
    body TEXT NOT NULL
);
)sql";

constexpr std::size_t kPublicKeyLength = 32;

// Upper-case digits are refused, as is the empty string publicKeyOf() returns when the header has
// no key.
bool isPublicKey(std::string_view key)
{
    return key.size() == kPublicKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The sentry_key of "Sentry sentry_version=7, sentry_key=<key>, ...".
std::string publicKeyOf(const std::string &authHeader)
{
    constexpr std::string_view kField = "sentry_key=";
    const auto at = authHeader.find(kField);
    if (at == std::string::npos)
        return {};
    const auto start = at + kField.size();
    // The value ends at a comma or space, or at the end of the header: "sentry_key=ab, x=1" gives
    // "ab".
    const auto end = authHeader.find_first_of(", ", start);
    return authHeader.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct Envelope
{
    // Stays empty when the envelope header has no event_id or one that is not a string.
    std::string eventId;
    // The first item of type "event"; none when the envelope holds only other items.
    std::optional<Json> event;
};

// Lines of JSON: the envelope header, then per item a header and its payload (whose length
// the header may give, else up to the next newline).
Envelope parseEnvelope(const std::string &body)
{
    // Start of the unread part. It never passes body.size(), which the subtraction in the length
    // check below relies on.
    std::size_t position = 0;
    const auto nextLine = [&]() -> std::string {
        const auto end = body.find('\n', position);
        std::string line =
            body.substr(position, end == std::string::npos ? std::string::npos : end - position);
        // Steps over the newline, so each call on unread text advances by at least one character
        // and the item loop ends.
        position = end == std::string::npos ? body.size() : end + 1;
        return line;
    };
    const Json header = parseBoundedJsonOrDiscarded(nextLine(), kSmallJsonBytes, "envelope header");
    if (!header.is_object())
        throw HttpFailure(400, "INVALID_ENVELOPE_HEADER");
    Envelope envelope;
    if (const auto id = header.find("event_id"); id != header.end() && id->is_string())
        envelope.eventId = id->get<std::string>();
    while (position < body.size()) {
        const Json itemHeader =
            parseBoundedJsonOrDiscarded(nextLine(), kSmallJsonBytes, "item header");
        if (!itemHeader.is_object() || !itemHeader.contains("type"))
            throw HttpFailure(400, "INVALID_ITEM_HEADER");
        std::string payload;
        // A missing, negative or non-numeric length falls back to reading the payload up to the
        // next newline.
        if (const auto length = itemHeader.find("length");
            length != itemHeader.end() && length->is_number_unsigned()) {
            const auto size = length->get<std::size_t>();
            // Compared with what is left rather than by adding to position, which a huge length
            // could overflow.
            if (size > body.size() - position)
                throw HttpFailure(400, "ITEM_TOO_SHORT");
            payload = body.substr(position, size);
            position += size;
            // The newline after a counted payload is optional. With length 2 and "{}\n" left, the
            // payload is "{}" and this step moves past the newline to the next item header.
            if (position < body.size() && body[position] == '\n')
                ++position;
        } else {
            payload = nextLine();
        }
        // Later events and items of other types are stepped over without parsing their payload;
        // they survive only in the stored body.
        if (itemHeader["type"] == "event" && !envelope.event) {
            Json event = parseBoundedJsonOrDiscarded(payload, kLargeJsonBytes, "event");
            if (!event.is_object())
                throw HttpFailure(400, "INVALID_EVENT");
            envelope.event = std::move(event);
        }
    }
    return envelope;
}

} // namespace

void registerCrashRoutes(BackendContext &context)
{
    // Creates the table before the route that writes to it is registered; IF NOT EXISTS keeps the
    // rows of an earlier run.
    context.storage().executeScript(kSchema);
    context.server().Post(
        R"(/api/(\d+)/envelope/)",
        [&context](const httplib::Request &request, httplib::Response &response) {
            const std::string key = publicKeyOf(request.get_header_value("X-Sentry-Auth"));
            if (!isPublicKey(key))
                throw HttpFailure(401, "INVALID_PUBLIC_KEY");
            const Envelope envelope = parseEnvelope(request.body);
            context.storage().execute(
                "INSERT INTO crash_envelopes (received_at, project_id, public_key, event_id, "
                "event, body) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {nowMilliseconds(),
                 std::string(request.matches[1]),
                 key,
                 envelope.eventId,
                 envelope.event ? SqlValue(envelope.event->dump()) : SqlValue(nullptr),
                 request.body});
            // Answers with the id the client sent, which may be empty, not with the row id.
            sendJson(response, Json{{"id", envelope.eventId}});
        });
}

} // namespace dazz::backend
