#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Removes everything one module keeps for an account; runs inside the deletion's transaction.
using AccountDataRemover = std::function<void(Storage &storage, const std::string &uid)>;

// Settings of the account routes, from the command line.
struct AccountOptions
{
    // Every account may use the desktop app (--allow-all-desktop).
    bool allowAllDesktop = false;
    // E-mail addresses admitted to the desktop app (--allow-desktop <e-mail>).
    std::vector<std::string> desktopAllowList;
    // PBKDF2 rounds for new passwords; 0 takes the built-in count. Only tests lower it.
    int passwordIterations = 0;
};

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

    AccountOptions accountOptions() const;
    void setAccountOptions(AccountOptions options);

    // Requests whose path starts with `pathPrefix` may carry a body of at most `maxBytes`; a
    // larger one is answered 413 before it is read. The longest matching prefix wins; other
    // routes get kDefaultBodyLimit. Call while registering routes.
    void limitBody(std::string pathPrefix, std::size_t maxBytes);
    std::size_t bodyLimit(std::string_view path) const;
    static constexpr std::size_t kDefaultBodyLimit = std::size_t{256} * 1024;

    // Modules that keep per-user data register here; account deletion runs them all.
    void addAccountDataRemover(AccountDataRemover remover);
    void removeAccountData(const std::string &uid);

private:
    httplib::Server &m_server;
    std::filesystem::path m_dataDir;
    Storage &m_storage;
    mutable std::mutex m_mutex;
    TokenVerifier m_verifier;
    AccountOptions m_accountOptions;
    std::vector<AccountDataRemover> m_accountDataRemovers;
    std::vector<std::pair<std::string, std::size_t>> m_bodyLimits;
};

// The token of an "Authorization: Bearer <token>" header, or none.
std::optional<std::string> bearerToken(const httplib::Request &request);

} // namespace dazz::backend
