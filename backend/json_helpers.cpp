#include "json_helpers.h"

#include <algorithm>
#include <cctype>

#include <httplib.h>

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
    Json body = Json::parse(request.body, nullptr, false);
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

std::string requireString(const Json &object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        std::string name(key);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
            return static_cast<char>(std::toupper(c));
        });
        throw HttpFailure(400, "MISSING_" + name);
    }
    return it->get<std::string>();
}

} // namespace dazz::backend
