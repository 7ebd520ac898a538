/*
 * Holds what the route modules share: server, data folder, storage, token verifier, account
 * settings, data removers and body limits. One mutex guards the parts that can change after
 * construction. The server's pre-routing check asks bodyLimit() before a body is read; a route
 * then calls requireUser(), which goes through bearerToken() and the installed verifier.
 */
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
    // The verifier runs on a copy, outside the lock, so a slow check holds up no other request and
    // a verifier may call back into this context without deadlock.
    TokenVerifier verifier;
    {
        const std::lock_guard lock(m_mutex);
        verifier = m_verifier;
    }
    if (!verifier)
        return std::nullopt;
    auto user = verifier(*token);
    // An empty user id counts as no user, so requireUser() cannot return one.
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
    const std::lock_guard lock(m_mutex);
    m_verifier = std::move(verifier);
}

AccountOptions BackendContext::accountOptions() const
{
    const std::lock_guard lock(m_mutex);
    return m_accountOptions;
}

void BackendContext::setAccountOptions(AccountOptions options)
{
    const std::lock_guard lock(m_mutex);
    m_accountOptions = std::move(options);
}

void BackendContext::addAccountDataRemover(AccountDataRemover remover)
{
    const std::lock_guard lock(m_mutex);
    m_accountDataRemovers.push_back(std::move(remover));
}

void BackendContext::removeAccountData(const std::string &uid)
{
    std::vector<AccountDataRemover> removers;
    {
        const std::lock_guard lock(m_mutex);
        removers = m_accountDataRemovers;
    }
    // The removers run after the mutex is released, so one of them may use this context too.
    m_storage.transaction([&] {
        for (const auto &remove : removers)
            remove(m_storage, uid);
    });
}

std::optional<std::string> bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view kScheme = "bearer ";
    // Seven characters or fewer leave no room for a token; the check also keeps std::equal within
    // the header.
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

void BackendContext::limitBody(std::string pathPrefix, std::size_t maxBytes)
{
    const std::lock_guard lock(m_mutex);
    m_bodyLimits.emplace_back(std::move(pathPrefix), maxBytes);
}

std::size_t BackendContext::bodyLimit(std::string_view path) const
{
    const std::lock_guard lock(m_mutex);
    std::size_t matched = 0;
    std::size_t limit = kDefaultBodyLimit;
    for (const auto &[prefix, bytes] : m_bodyLimits) {
        // With /api at 100 and /api/photo at 900, /api/photo/1 gets 900 in either registration
        // order. The >= lets the later of two equal prefixes win.
        if (path.starts_with(prefix) && prefix.size() >= matched) {
            matched = prefix.size();
            limit = bytes;
        }
    }
    return limit;
}

} // namespace dazz::backend
