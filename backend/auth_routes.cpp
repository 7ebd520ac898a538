/*
 * Answers email-and-password account calls in the JSON shapes of Google's Identity Toolkit and
 * Secure Token endpoints, backed by two SQL tables. One AuthService is shared by the route
 * handlers, the bearer check and the account-data remover. Its methods refuse a request by
 * throwing HttpFailure, while sign-up, sign-in and password change end in issueTokens. ID tokens
 * are signed and carry the account's generation; refresh tokens are random strings found again by
 * their hash. Raising the generation is what cuts off ID tokens already handed out.
 */
#include "auth_routes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string_view>

#include <httplib.h>

#include "backend_context.h"
#include "id_token_signer.h"
#include "password_hasher.h"
#include "route_helpers.h"
#include "storage.h"

namespace dazz::backend {
namespace {

// The method name is appended directly after the colon, so "signUp" is served at
// /identitytoolkit/v1/accounts:signUp.
constexpr std::string_view kToolkit = "/identitytoolkit/v1/accounts:";
// Compared with std::string::size(), so it counts bytes. The WEAK_PASSWORD texts spell the number
// out and must change with it.
constexpr std::size_t kMinPasswordLength = 6;
constexpr std::size_t kRefreshTokenBytes = 32;
// A multiple of three, so base64 needs no padding: 21 * 8 / 6 = 28.
constexpr std::size_t kUidBytes = 21; // 28 characters, as the public service's ids

// Runs at every start, so IF NOT EXISTS keeps existing data; a column added here does not reach a
// table that already exists. Emails are stored in lower case, which makes UNIQUE ignore case. No
// foreign key links the tables, so code that deletes an account must clear its refresh tokens
// itself. The times are in milliseconds.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS auth_accounts (
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_salt BLOB NOT NULL,
    password_key BLOB NOT NULL,
    password_iterations INTEGER NOT NULL,
    token_generation INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    last_login_at INTEGER NOT NULL,
    password_updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
    token_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_refresh_tokens_by_uid ON auth_refresh_tokens (uid);
)sql";

// For token claims, which count in seconds; the table columns use nowMillis().
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// local@domain.tld: one "@", no spaces, a domain of non-empty labels with at least one dot.
bool isEmailAddress(std::string_view email)
{
    // Finds the first "@"; a second one then falls into the domain part and is refused there.
    const auto at = email.find('@');
    if (email.size() > 254 || at == 0 || at == std::string_view::npos)
        return false;
    // The unsigned char parameter matters: isspace and iscntrl are undefined for negative values,
    // which bytes above 127 can be as plain char.
    const bool spaced = std::any_of(email.begin(), email.end(), [](unsigned char c) {
        return std::isspace(c) || std::iscntrl(c);
    });
    // For "a@" this is an empty view, which has no dot and so returns before front() and back()
    // are reached.
    const std::string_view domain = email.substr(at + 1);
    if (spaced || domain.find('@') != std::string_view::npos || domain.find('.') == domain.npos)
        return false;
    return domain.front() != '.' && domain.back() != '.' && domain.find("..") == domain.npos;
}

// One row of auth_accounts in memory. The three times are in milliseconds.
struct Account
{
    std::string uid;
    std::string email;
    PasswordHash password;
    // Starts at 0 and grows by one with each password change; an ID token counts only while it
    // carries the same number.
    std::int64_t generation = 0;
    std::int64_t createdAt = 0;
    std::int64_t lastLoginAt = 0;
    std::int64_t passwordUpdatedAt = 0;
};

// Needs a row selected with kSelectAccount. The values are matched to Account's fields by
// position, so reordering the struct's integer fields would swap them without a compile error.
Account accountFrom(const SqlRow &row)
{
    return Account{
        row.text("uid"),
        row.text("email"),
        PasswordHash{std::get<Blob>(row["password_salt"]).bytes,
                     std::get<Blob>(row["password_key"]).bytes,
                     static_cast<int>(row.integer("password_iterations"))},
        row.integer("token_generation"),
        row.integer("created_at"),
        row.integer("last_login_at"),
        row.integer("password_updated_at"),
    };
}

// Ends in a space so that a WHERE clause can be appended.
constexpr const char *kSelectAccount =
    "SELECT uid, email, password_salt, password_key, password_iterations, token_generation, "
    "created_at, last_login_at, password_updated_at FROM auth_accounts ";

// Keeps references to the context and its storage, so both must outlive the service and the
// handlers that share it.
class AuthService
{
public:
    explicit AuthService(BackendContext &context)
        : m_context(context)
        , m_storage(context.storage())
        , m_signer(tokenSecretFile(context.dataDir()))
    {
        // The tables must exist before a route or the bearer check queries them.
        m_storage.executeScript(kSchema);
    }

    std::optional<Account> findByUid(const std::string &uid)
    {
        const auto row = m_storage.queryOne(std::string(kSelectAccount) + "WHERE uid = ?1", {uid});
        return row ? std::optional(accountFrom(*row)) : std::nullopt;
    }

    // Lower-cases its argument to match the stored form, so callers may pass the address as typed.
    std::optional<Account> findByEmail(const std::string &email)
    {
        const auto row = m_storage.queryOne(std::string(kSelectAccount) + "WHERE email = ?1",
                                            {lowerCase(email)});
        return row ? std::optional(accountFrom(*row)) : std::nullopt;
    }

    // The account a valid, current ID token belongs to; the public service's error otherwise.
    Account accountForIdToken(const std::string &token)
    {
        const auto claims = m_signer.verify(token, nowSeconds());
        if (!claims)
            throw HttpFailure(400, "INVALID_ID_TOKEN");
        // The account is read again because a signed token can outlive the account it names.
        auto account = findByUid(claims->uid);
        if (!account)
            throw HttpFailure(400, "USER_NOT_FOUND");
        // A token signed under generation 0 is refused once update() has raised the account to 1,
        // even if its signature still verifies.
        if (claims->generation != account->generation)
            throw HttpFailure(400, "TOKEN_EXPIRED");
        return *account;
    }

    // Makes the same three checks as accountForIdToken, but answers nullopt instead of throwing,
    // whichever one fails.
    std::optional<std::string> verifyBearer(std::string_view token)
    {
        const auto claims = m_signer.verify(token, nowSeconds());
        if (!claims)
            return std::nullopt;
        const auto account = findByUid(claims->uid);
        if (!account || account->generation != claims->generation)
            return std::nullopt;
        return account->uid;
    }

    // A configured count of zero or less falls back to kPasswordIterations. The count used is
    // stored beside the salt and key, so changing the option leaves existing rows consistent with
    // their own hashes.
    PasswordHash hashNewPassword(const std::string &password) const
    {
        const int configured = m_context.accountOptions().passwordIterations;
        return hashPassword(password, configured > 0 ? configured : kPasswordIterations);
    }

    // A fresh ID token and refresh token for the account; the refresh token is kept hashed.
    Json issueTokens(const Account &account)
    {
        // In seconds, like the lifetime added to it below.
        const std::int64_t now = nowSeconds();
        const std::string idToken = m_signer.sign(IdTokenClaims{
            account.uid, account.email, now, now + kIdTokenLifetimeSeconds, account.generation});
        const std::string refreshToken = base64UrlEncode(randomBytes(kRefreshTokenBytes));
        // The plain refresh token exists only in the answer; refresh() hashes what the client
        // sends and looks for that hash.
        m_storage.execute(
            "INSERT INTO auth_refresh_tokens (token_hash, uid, created_at) VALUES (?1, ?2, ?3)",
            {sha256Hex(refreshToken), account.uid, nowMillis()});
        return Json{{"idToken", idToken},
                    {"refreshToken", refreshToken},
                    {"expiresIn", std::to_string(kIdTokenLifetimeSeconds)}};
    }

    Json signUp(const Json &body)
    {
        // Lower-cased before anything else, so the checked, stored and returned address is the
        // same one.
        const std::string email = lowerCase(requireString(body, "email"));
        const std::string password = requireString(body, "password");
        if (!isEmailAddress(email))
            throw HttpFailure(400, "INVALID_EMAIL");
        if (password.size() < kMinPasswordLength)
            throw HttpFailure(400, "WEAK_PASSWORD : Password should be at least 6 characters");
        // the slow hash runs before the storage is held
        const PasswordHash hash = hashNewPassword(password);
        // The lookup and the insert share one transaction, so a taken address is answered with
        // EMAIL_EXISTS rather than by the UNIQUE constraint failing.
        const Account account = m_storage.transaction([&] {
            if (findByEmail(email))
                throw HttpFailure(400, "EMAIL_EXISTS");
            const std::int64_t now = nowMillis();
            // Mirrors the INSERT below, where the generation is a literal 0 and ?6 fills all three
            // times; change both together.
            Account created{newUid(), email, hash, 0, now, now, now};
            m_storage.execute("INSERT INTO auth_accounts (uid, email, password_salt, password_key, "
                              "password_iterations, token_generation, created_at, last_login_at, "
                              "password_updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?6, ?6)",
                              {created.uid,
                               created.email,
                               Blob{hash.salt},
                               Blob{hash.key},
                               std::int64_t{hash.iterations},
                               now});
            return created;
        });
        Json answer = {{"kind", "identitytoolkit#SignupNewUserResponse"},
                       {"email", account.email},
                       {"localId", account.uid}};
        // Merges the token fields into the top level of the answer.
        answer.update(issueTokens(account));
        return answer;
    }

    // The account whose password this is; the public service's errors otherwise.
    Account checkPassword(const Json &body)
    {
        const std::string email = requireString(body, "email");
        const std::string password = requireString(body, "password");
        if (!isEmailAddress(lowerCase(email)))
            throw HttpFailure(400, "INVALID_EMAIL");
        auto account = findByEmail(email);
        if (!account)
            throw HttpFailure(400, "EMAIL_NOT_FOUND");
        // Checks against the salt, key and iteration count of this account's row, not the current
        // option.
        if (!verifyPassword(password, account->password))
            throw HttpFailure(400, "INVALID_PASSWORD");
        return *account;
    }

    Json signInWithPassword(const Json &body)
    {
        // Throws on a wrong password, so last_login_at moves only for a successful sign-in.
        Account account = checkPassword(body);
        account.lastLoginAt = nowMillis();
        m_storage.execute("UPDATE auth_accounts SET last_login_at = ?1 WHERE uid = ?2",
                          {account.lastLoginAt, account.uid});
        Json answer = {{"kind", "identitytoolkit#VerifyPasswordResponse"},
                       {"localId", account.uid},
                       {"email", account.email},
                       {"displayName", ""},
                       {"registered", true}};
        answer.update(issueTokens(account));
        return answer;
    }

    // The stand-in sends no mail: a known address is acknowledged, as the service does.
    Json sendOobCode(const Json &body)
    {
        // A missing requestType reads as empty and is refused like any other type.
        if (body.value("requestType", "") != "PASSWORD_RESET")
            throw HttpFailure(400, "INVALID_REQ_TYPE");
        const std::string email = requireString(body, "email");
        if (!isEmailAddress(lowerCase(email)))
            throw HttpFailure(400, "INVALID_EMAIL");
        const auto account = findByEmail(email);
        if (!account)
            throw HttpFailure(400, "EMAIL_NOT_FOUND");
        return Json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                    {"email", account->email}};
    }

    Json lookup(const Json &body)
    {
        const Account account = accountForIdToken(body.value("idToken", ""));
        return Json{{"kind", "identitytoolkit#GetAccountInfoResponse"},
                    {"users", Json::array({userInfo(account)})}};
    }

    // Changes the password, retires every earlier token of the account and signs it in anew.
    Json update(const Json &body)
    {
        // Read outside the transaction, so the row may change before the UPDATE; the generation in
        // its WHERE clause catches that.
        const Account current = accountForIdToken(body.value("idToken", ""));
        const std::string password = requireString(body, "password");
        if (password.size() < kMinPasswordLength)
            throw HttpFailure(400, "WEAK_PASSWORD : Password should be at least 6 characters");
        // Hashed before the transaction opens, for the same reason as in signUp().
        const PasswordHash hash = hashNewPassword(password);
        return m_storage.transaction([&] {
            Account changed = current;
            changed.password = hash;
            // issueTokens() signs the generation of the account it is given, so it must get this
            // copy; a token made from the old one would be refused at once.
            changed.generation = current.generation + 1;
            changed.passwordUpdatedAt = nowMillis();
            // Works as a compare-and-swap. If two requests both read generation 3, the first
            // writes 4 and the second finds no row with 3, so only one password change wins.
            const auto result = m_storage.execute(
                "UPDATE auth_accounts SET password_salt = ?1, password_key = ?2, "
                "password_iterations = ?3, token_generation = ?4, password_updated_at = ?5 "
                "WHERE uid = ?6 AND token_generation = ?7",
                {Blob{hash.salt},
                 Blob{hash.key},
                 std::int64_t{hash.iterations},
                 changed.generation,
                 changed.passwordUpdatedAt,
                 current.uid,
                 current.generation});
            // No row also matches when the account was deleted in the meantime. Throwing here
            // keeps the old refresh tokens from being deleted and new ones from being issued.
            if (result.changes != 1)
                throw HttpFailure(400, "TOKEN_EXPIRED");
            // Must come before issueTokens(), which inserts the new refresh token; in the other
            // order that one would be deleted too.
            m_storage.execute("DELETE FROM auth_refresh_tokens WHERE uid = ?1", {current.uid});
            // passwordHash is a constant, so nothing of the stored hash is sent.
            Json out = {{"kind", "identitytoolkit#SetAccountInfoResponse"},
                        {"localId", changed.uid},
                        {"email", changed.email},
                        {"providerUserInfo", userInfo(changed).at("providerUserInfo")},
                        {"passwordHash", "UkVEQUNURUQ="}};
            out.update(issueTokens(changed));
            return out;
        });
    }

    Json refresh(const httplib::Request &request)
    {
        std::string grantType = request.get_param_value("grant_type");
        std::string refreshToken = request.get_param_value("refresh_token");
        // The JSON body is read only when both parameters are empty; a request with just one of
        // them is judged on the parameters alone.
        if (grantType.empty() && refreshToken.empty() && !request.body.empty()) {
            const Json body = parseJsonObject(request);
            // The snake_case name wins when the body has both spellings.
            grantType = body.value("grant_type", body.value("grantType", ""));
            refreshToken = body.value("refresh_token", body.value("refreshToken", ""));
        }
        if (grantType != "refresh_token")
            throw HttpFailure(400, "INVALID_GRANT_TYPE");
        if (refreshToken.empty())
            throw HttpFailure(400, "MISSING_REFRESH_TOKEN");
        const auto row = m_storage.queryOne(
            "SELECT uid FROM auth_refresh_tokens WHERE token_hash = ?1", {sha256Hex(refreshToken)});
        if (!row)
            throw HttpFailure(400, "INVALID_REFRESH_TOKEN");
        // The token row holds only the uid, so email and generation come from the account as it is
        // now.
        const auto account = findByUid(row->text("uid"));
        if (!account)
            throw HttpFailure(400, "USER_NOT_FOUND");
        const std::int64_t now = nowSeconds();
        // Signed with the current generation, so the new ID token passes verifyBearer().
        const std::string idToken = m_signer.sign(IdTokenClaims{
            account->uid, account->email, now, now + kIdTokenLifetimeSeconds, account->generation});
        const std::string lifetime = std::to_string(kIdTokenLifetimeSeconds);
        // The same signed token goes out as access_token and id_token. The refresh token is handed
        // back unchanged and its row stays, so it can be used again.
        return Json{{"access_token", idToken},
                    {"expires_in", lifetime},
                    {"token_type", "Bearer"},
                    {"refresh_token", refreshToken},
                    {"id_token", idToken},
                    {"user_id", account->uid},
                    {"project_id", "dazz-local"}};
    }

    // Uses the storage it is handed rather than m_storage, so the deletes belong to the caller's
    // transaction. Once the account row is gone, ID tokens still in circulation fail at
    // findByUid().
    void removeAccount(Storage &storage, const std::string &uid)
    {
        storage.execute("DELETE FROM auth_refresh_tokens WHERE uid = ?1", {uid});
        storage.execute("DELETE FROM auth_accounts WHERE uid = ?1", {uid});
    }

private:
    // Units and types differ by field: passwordUpdatedAt is a number in milliseconds, validSince a
    // string in seconds, so 1700000000123 gives "1700000000". The other two times are millisecond
    // strings.
    static Json userInfo(const Account &account)
    {
        const Json provider = {{"providerId", "password"},
                               {"federatedId", account.email},
                               {"email", account.email},
                               {"rawId", account.email}};
        return Json{{"localId", account.uid},
                    {"email", account.email},
                    {"emailVerified", false},
                    {"providerUserInfo", Json::array({provider})},
                    {"passwordUpdatedAt", account.passwordUpdatedAt},
                    {"validSince", std::to_string(account.passwordUpdatedAt / 1000)},
                    {"lastLoginAt", std::to_string(account.lastLoginAt)},
                    {"createdAt", std::to_string(account.createdAt)}};
    }

    // "-" and "_" are the only base64url characters here that are not alphanumeric; swapping them
    // one for one keeps the length at 28.
    static std::string newUid()
    {
        std::string uid = base64UrlEncode(randomBytes(kUidBytes));
        // ids stay alphanumeric, as the public service's are
        std::replace(uid.begin(), uid.end(), '-', 'x');
        std::replace(uid.begin(), uid.end(), '_', 'z');
        return uid;
    }

    BackendContext &m_context;
    Storage &m_storage;
    IdTokenSigner m_signer;
};

using JsonRoute = Json (AuthService::*)(const Json &);

// The handler holds its own copy of the shared_ptr, which keeps the service alive as long as the
// server keeps the route.
void postJson(BackendContext &context,
              const std::shared_ptr<AuthService> &service,
              std::string_view method,
              JsonRoute route)
{
    context.server().Post(
        std::string(kToolkit) + std::string(method),
        [service, route](const httplib::Request &request, httplib::Response &response) {
            const Json body = parseJsonObject(request);
            sendJson(response, ((*service).*route)(body));
        });
}

} // namespace

std::filesystem::path tokenSecretFile(const std::filesystem::path &dataDir)
{
    return dataDir / "auth_token_secret.key";
}

// Needs only a Storage, so other modules can call it without the service, but the table must exist
// already: registerAuthRoutes() has to run first. An unknown uid gives nullopt.
std::optional<std::string> accountEmail(Storage &storage, const std::string &uid)
{
    const auto row = storage.queryOne("SELECT email FROM auth_accounts WHERE uid = ?1", {uid});
    return row ? std::optional(row->text("email")) : std::nullopt;
}

void registerAuthRoutes(BackendContext &context)
{
    // Building the service creates the tables, so it comes before anything that could use them.
    const auto service = std::make_shared<AuthService>(context);
    postJson(context, service, "signUp", &AuthService::signUp);
    postJson(context, service, "signInWithPassword", &AuthService::signInWithPassword);
    postJson(context, service, "sendOobCode", &AuthService::sendOobCode);
    postJson(context, service, "lookup", &AuthService::lookup);
    postJson(context, service, "update", &AuthService::update);
    // Registered apart from postJson() because refresh() needs the whole request: its fields may
    // arrive as parameters instead of a JSON body.
    context.server().Post("/securetoken/v1/token",
                          [service](const httplib::Request &request, httplib::Response &response) {
                              sendJson(response, service->refresh(request));
                          });
    // Requests checked through the context thus follow the generation rule too: a password change
    // ends their old ID tokens.
    context.setTokenVerifier(
        [service](std::string_view token) { return service->verifyBearer(token); });
    context.addAccountDataRemover([service](Storage &storage, const std::string &uid) {
        service->removeAccount(storage, uid);
    });
}

} // namespace dazz::backend
