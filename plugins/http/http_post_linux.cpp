/*
 * Splits the address into an origin, which the httplib client connects to, and a path, which it
 * posts to; an address without "://" or without a slash after the host gives 0 before any
 * connection is tried.
 */
#include <chrono>

#include <httplib.h>

#include "http_post.h"

namespace dazz::http {

int post(const std::string &url,
         const std::vector<std::pair<std::string, std::string>> &headers,
         const std::string &contentType,
         const std::string &body,
         int timeoutMs)
{
    const std::size_t schemeEnd = url.find("://");
    const std::size_t pathStart =
        schemeEnd == std::string::npos ? std::string::npos : url.find('/', schemeEnd + 3);
    if (pathStart == std::string::npos)
        return 0;
    httplib::Client client(url.substr(0, pathStart));
    client.set_connection_timeout(std::chrono::milliseconds(timeoutMs));
    client.set_read_timeout(std::chrono::milliseconds(timeoutMs));
    httplib::Headers sent;
    for (const auto &[name, value] : headers)
        sent.emplace(name, value);
    const auto result = client.Post(url.substr(pathStart), sent, body, contentType);
    return result ? result->status : 0;
}

} // namespace dazz::http
