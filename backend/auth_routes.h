#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dazz::backend {

class BackendContext;
class Storage;

// Lifetime of an ID token, as the sign-in answers tell the client.
inline constexpr std::int64_t kIdTokenLifetimeSeconds = 3600;

// The account REST API under /identitytoolkit/v1 (accounts:signUp, :signInWithPassword,
// :sendOobCode, :lookup, :update) and the token refresh under /securetoken/v1/token, with the
// same request and answer shapes as the public service. Installs the bearer-token verifier,
// so every route that takes a token checks it against this module's accounts.
void registerAuthRoutes(BackendContext &context);

// The file in the data folder that holds the token signing secret.
std::filesystem::path tokenSecretFile(const std::filesystem::path &dataDir);

// The stored (lower-case) e-mail address of an account, or none when there is no such account.
std::optional<std::string> accountEmail(Storage &storage, const std::string &uid);

} // namespace dazz::backend
