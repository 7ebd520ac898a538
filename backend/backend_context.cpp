#include "backend_context.h"

#include <algorithm>
#include <cctype>

#include <httplib.h>

namespace dazz::backend {

BackendContext::BackendContext(httplib::Server &server,
                               std::filesystem::path dataDir,
                               Storage &storage)
    : m_server(server)
    , m_dataDir(std::move(dataDir))
    , m_storage(storage)
{}

std::optional<std::string> BackendContext::authenticatedUser(const httplib::Request &request) const
{
    const auto token = bearerToken(request);
    if (!token)
        return std::nullopt;
    TokenVerifier verifier;
    {
        const std::lock_guard lock(m_verifierMutex);
        verifier = m_verifier;
    }
    if (!verifier)
        return std::nullopt;
    auto user = verifier(*token);
    if (user && user->empty())
        return std::nullopt;
    return user;
}

std::string BackendContext::requireUser(const httplib::Request &request) const
{
    auto user = authenticatedUser(request);
    if (!user)
        throw HttpFailure(401, "UNAUTHENTICATED");
    return *user;
}

void BackendContext::setTokenVerifier(TokenVerifier verifier)
{
    const std::lock_guard lock(m_verifierMutex);
    m_verifier = std::move(verifier);
}

std::optional<std::string> bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size())
        return std::nullopt;
    const bool isBearer =
        std::equal(kScheme.begin(), kScheme.end(), header.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        });
    if (!isBearer)
        return std::nullopt;
    std::string token = header.substr(kScheme.size());
    const auto first = token.find_first_not_of(' ');
    const auto last = token.find_last_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    return token.substr(first, last - first + 1);
}

} // namespace dazz::backend
