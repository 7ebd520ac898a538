#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "json_helpers.h"
#include "storage.h"

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace dazz::backend {

// Decides who a bearer token belongs to: the user id, or none for a token it does not accept.
// Called on the server's worker threads.
using TokenVerifier = std::function<std::optional<std::string>(std::string_view token)>;

// What a route module gets to register its routes: the server, the data folder, the storage
// and the bearer-token check. Routes run on the server's worker threads.
class BackendContext
{
public:
    BackendContext(httplib::Server &server, std::filesystem::path dataDir, Storage &storage);

    httplib::Server &server() { return m_server; }

    const std::filesystem::path &dataDir() const { return m_dataDir; }

    Storage &storage() { return m_storage; }

    // The user whose bearer token the request carries, or none when it has no valid one.
    // Until a verifier is installed every token is refused.
    std::optional<std::string> authenticatedUser(const httplib::Request &request) const;
    // The same, throwing HttpFailure 401 when there is no valid token.
    std::string requireUser(const httplib::Request &request) const;
    void setTokenVerifier(TokenVerifier verifier);

private:
    httplib::Server &m_server;
    std::filesystem::path m_dataDir;
    Storage &m_storage;
    mutable std::mutex m_verifierMutex;
    TokenVerifier m_verifier;
};

// The token of an "Authorization: Bearer <token>" header, or none.
std::optional<std::string> bearerToken(const httplib::Request &request);

} // namespace dazz::backend
