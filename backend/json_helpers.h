#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace dazz::backend {

using Json = nlohmann::ordered_json;

// Thrown by a route handler to answer with an error status; the server turns it into
// {"error": {"code": <status>, "message": <message>}}.
class HttpFailure : public std::runtime_error
{
public:
    HttpFailure(int status, const std::string &message)
        : std::runtime_error(message)
        , m_status(status)
    {}

    int status() const { return m_status; }

private:
    int m_status;
};

void sendJson(httplib::Response &response, const Json &body, int status = 200);
void sendError(httplib::Response &response, int status, std::string_view message);

// The request body as JSON; throws HttpFailure 400 "INVALID_JSON" when it is not.
Json parseJsonBody(const httplib::Request &request);
// The body as a JSON object; throws HttpFailure 400 when it is something else.
Json parseJsonObject(const httplib::Request &request);
// A JSON file of the data folder, at most `maxBytes`; discarded when missing or not JSON.
Json parseJsonFile(const std::filesystem::path &file, std::size_t maxBytes);
// A text field of `object`; throws HttpFailure 400 "MISSING_<KEY>" when absent or not text.
std::string requireString(const Json &object, std::string_view key);

} // namespace dazz::backend
