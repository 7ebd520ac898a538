/*
 * Turns request bodies and files into JSON, and JSON into responses. parseJsonObject builds on
 * parseJsonBody, and requireString reads fields from an object such as it returns; these three
 * report bad input as an HttpFailure with status 400, while parseJsonFile can return a discarded
 * value for its caller to test.
 */
#include "json_helpers.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <httplib.h>

#include "utils/bounded_json.h"

namespace dazz::backend {

void sendJson(httplib::Response &response, const Json &body, int status)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response &response, int status, std::string_view message)
{
    sendJson(response, Json{{"error", Json{{"code", status}, {"message", message}}}}, status);
}

Json parseJsonBody(const httplib::Request &request)
{
    // the server refused bodies over the route's limit before reading them
    Json body = parseBoundedJsonOrDiscarded(request.body, kLargeJsonBytes, "the request body");
    if (body.is_discarded())
        throw HttpFailure(400, "INVALID_JSON");
    return body;
}

Json parseJsonObject(const httplib::Request &request)
{
    Json body = parseJsonBody(request);
    if (!body.is_object())
        throw HttpFailure(400, "INVALID_JSON");
    return body;
}

Json parseJsonFile(const std::filesystem::path &file, std::size_t maxBytes)
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    if (in) {
        // one byte over the limit is enough to refuse it
        text.resize(maxBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // A file shorter than the buffer makes the read stop early, so gcount gives the real
        // length. A file that did not open leaves the text empty.
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    return parseBoundedJsonOrDiscarded(text, maxBytes, file.filename().string());
}

std::string requireString(const Json &object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        // The key becomes part of the error code: insertId gives MISSING_INSERTID. The lambda
        // takes unsigned char because std::toupper is undefined for most negative values.
        std::string name(key);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
            return static_cast<char>(std::toupper(c));
        });
        throw HttpFailure(400, "MISSING_" + name);
    }
    return it->get<std::string>();
}

} // namespace dazz::backend
