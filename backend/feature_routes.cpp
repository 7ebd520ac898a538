/*
 * Limits and checks requests: a sliding one-hour quota per account, a permitted source name and a
 * JPEG body of bounded size.
 */
#include "feature_routes.h"

namespace dazz::backend {

bool HourlyAllowance::take(const std::string &uid, int limit)
{
    auto &times = m_recent[uid];
    const auto now = std::chrono::steady_clock::now();
    // Times are oldest first, so expired ones sit at the front. With a limit of 2 and requests at
    // 0:00 and 0:30, 0:45 is refused and 1:00 is allowed; a refusal is not counted.
    while (!times.empty() && now - times.front() >= std::chrono::hours(1))
        times.pop_front();
    if (static_cast<int>(times.size()) >= limit)
        return false;
    times.push_back(now);
    return true;
}

void requireSource(const httplib::Request &request, const std::set<std::string> &sources)
{
    if (!sources.contains(request.get_param_value("source")))
        throw HttpFailure(400, "INVALID_SOURCE");
}

void requireJpegBody(const httplib::Request &request, std::size_t maxBytes)
{
    const std::string type = request.get_header_value("Content-Type");
    // Parameters are cut off at the semicolon; without one, find gives npos and substr keeps the
    // whole value.
    if (type.substr(0, type.find(';')) != "image/jpeg")
        throw HttpFailure(415, "JPEG_ONLY");
    if (request.body.size() > maxBytes)
        throw HttpFailure(413, "TOO_LARGE");
}

} // namespace dazz::backend
