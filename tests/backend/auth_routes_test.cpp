/*
 * Tests sign-up, sign-in, token refresh and password change through the HTTP routes, and below
 * them the token signer, the password hasher and what ends up on disk. The fixture-based tests use
 * a reduced hashing cost, while the storage test builds its own backend to see the built-in one.
 * Some tests step around the routes: they open the backend's database, or sign tokens with the
 * secret from its data directory to get claims that a sign-in would not give.
 */
#include "auth_routes.h"

#include <chrono>
#include <filesystem>

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include "account_api.h"
#include "id_token_signer.h"
#include "password_hasher.h"
#include "storage.h"

using namespace dazz::backend;
using dazz::test::AccountApi;
using dazz::test::BackendFixture;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Token times are whole seconds since the Unix epoch, so the claims built in the tests use this
// clock.
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class AuthRoutesTest : public testing::Test
{
protected:
    AuthRoutesTest() { dazz::test::useFastPasswordHashing(m_backend); }

    std::filesystem::path dataDir() const { return m_backend.dataDir().toStdString(); }

    BackendFixture m_backend;
    AccountApi m_api{m_backend};
};

} // namespace

TEST_F(AuthRoutesTest, SignUpSignInLookUpAndRefreshAgreeOnTheAccount)
{
    const auto created = m_api.signUp("Ada@Example.com");
    ASSERT_FALSE(created.uid.empty());
    EXPECT_EQ(created.uid.size(), 28u);

    // addresses are matched without case, as the public service does
    const auto signedIn = m_api.signIn("ada@example.COM");
    EXPECT_EQ(signedIn.uid, created.uid);
    // Each of the two calls gave a refresh token of its own; the one from sign-up stays usable
    // after the sign-in and is redeemed below.
    EXPECT_NE(signedIn.refreshToken, created.refreshToken);

    const auto lookedUp = m_api.toolkit("lookup", {{"idToken", signedIn.idToken}});
    ASSERT_EQ(lookedUp.status, 200);
    const auto &user = lookedUp.body["users"][0];
    EXPECT_EQ(user["localId"], created.uid);
    EXPECT_EQ(user["email"], "ada@example.com");
    EXPECT_EQ(user["providerUserInfo"][0]["providerId"], "password");

    const auto refreshed = m_api.refresh(created.refreshToken);
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(refreshed.body["user_id"], created.uid);
    // The lifetime is a string and not a number. The JSON comparison is strict about types, so a
    // numeric 3600 would fail here.
    EXPECT_EQ(refreshed.body["expires_in"], "3600");
    const std::string newToken = refreshed.body["id_token"];
    EXPECT_EQ(m_api.get("/api/desktop-access", newToken).status, 200);
}

TEST_F(AuthRoutesTest, AnswersTheServiceErrorKeys)
{
    // Has to come first: the EMAIL_EXISTS, INVALID_PASSWORD and INVALID_REQ_TYPE cases and the
    // reset at the end use this account.
    m_api.signUp("taken@example.com");

    struct Case
    {
        const char *method;
        dazz::backend::Json body;
        const char *message;
    };

    // `a@b` has its at sign but is still refused, "12345" is one character short of the minimum of
    // 6, and "Secret-1" shows that passwords, unlike addresses, are matched with case.
    const Case cases[] = {
        {"signUp", {{"email", "taken@example.com"}, {"password", "secret-1"}}, "EMAIL_EXISTS"},
        {"signUp", {{"email", "TAKEN@example.com"}, {"password", "secret-1"}}, "EMAIL_EXISTS"},
        {"signUp", {{"email", "no-at-sign"}, {"password", "secret-1"}}, "INVALID_EMAIL"},
        {"signUp", {{"email", "a@b"}, {"password", "secret-1"}}, "INVALID_EMAIL"},
        {"signUp",
         {{"email", "new@example.com"}, {"password", "12345"}},
         "WEAK_PASSWORD : Password should be at least 6 characters"},
        {"signUp", {{"email", "new@example.com"}}, "MISSING_PASSWORD"},
        {"signInWithPassword",
         {{"email", "nobody@example.com"}, {"password", "secret-1"}},
         "EMAIL_NOT_FOUND"},
        {"signInWithPassword",
         {{"email", "taken@example.com"}, {"password", "Secret-1"}},
         "INVALID_PASSWORD"},
        {"signInWithPassword", {{"password", "secret-1"}}, "MISSING_EMAIL"},
        {"sendOobCode",
         {{"requestType", "PASSWORD_RESET"}, {"email", "nobody@example.com"}},
         "EMAIL_NOT_FOUND"},
        {"sendOobCode",
         {{"requestType", "VERIFY_EMAIL"}, {"email", "taken@example.com"}},
         "INVALID_REQ_TYPE"},
        {"lookup", {{"idToken", "not-a-token"}}, "INVALID_ID_TOKEN"},
        {"update", {{"idToken", "not-a-token"}, {"password", "secret-2"}}, "INVALID_ID_TOKEN"},
    };
    for (const auto &c : cases) {
        // Names the row in a failure message, since all rows share the two checks below.
        SCOPED_TRACE(std::string(c.method) + " " + c.body.dump());
        const auto answer = m_api.toolkit(c.method, c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.errorMessage(), c.message);
    }
    EXPECT_EQ(m_api.refresh("unknown").errorMessage(), "INVALID_REFRESH_TOKEN");
    const auto reset = m_api.toolkit(
        "sendOobCode", {{"requestType", "PASSWORD_RESET"}, {"email", "Taken@example.com"}});
    EXPECT_EQ(reset.status, 200);
    EXPECT_EQ(reset.body["email"], "taken@example.com");
}

TEST_F(AuthRoutesTest, PasswordChangeRetiresEveryEarlierToken)
{
    const auto first = m_api.signUp("change@example.com", "old-secret");
    const auto second = m_api.signIn("change@example.com", "old-secret");

    // The ID token tells the route whose password to change. The answer carries a new pair of
    // tokens, which the caller needs because the pair it holds stops working.
    const auto changed =
        m_api.toolkit("update", {{"idToken", first.idToken}, {"password", "new-secret"}});
    ASSERT_EQ(changed.status, 200);
    const std::string newToken = changed.body["idToken"];

    EXPECT_EQ(m_api.signIn("change@example.com", "new-secret").uid, first.uid);
    EXPECT_EQ(m_api
                  .toolkit("signInWithPassword",
                           {{"email", "change@example.com"}, {"password", "old-secret"}})
                  .errorMessage(),
              "INVALID_PASSWORD");
    // `first` made the change itself and is retired along with `second`, which had no part in it.
    for (const auto &old : {first, second}) {
        EXPECT_EQ(m_api.get("/api/desktop-access", old.idToken).status, 401);
        // The answer is TOKEN_EXPIRED although the token's hour is not up. Its signature is good,
        // so it is told apart from a malformed token, which gets INVALID_ID_TOKEN.
        EXPECT_EQ(m_api.toolkit("lookup", {{"idToken", old.idToken}}).errorMessage(),
                  "TOKEN_EXPIRED");
        EXPECT_EQ(m_api.refresh(old.refreshToken).errorMessage(), "INVALID_REFRESH_TOKEN");
    }
    EXPECT_EQ(m_api.get("/api/desktop-access", newToken).status, 200);
    EXPECT_EQ(m_api.refresh(changed.body["refreshToken"]).status, 200);
}

TEST_F(AuthRoutesTest, BearerRoutesRefuseMissingForgedAndExpiredTokens)
{
    const auto ada = m_api.signUp("ada@example.com");
    const auto bob = m_api.signUp("bob@example.com");
    QTemporaryDir otherData;
    // A signer on an empty directory makes a secret of its own, so its tokens are well formed but
    // signed with another key.
    const IdTokenSigner stranger(std::filesystem::path(otherData.path().toStdString()) / "key");
    // Uses the secret file of the running backend, so a token signed here can be refused only for
    // its claims.
    const IdTokenSigner ours(tokenSecretFile(dataDir()));
    const std::int64_t now = nowSeconds();

    // Ada's token with Bob's id swapped into the payload, signature kept
    const auto firstDot = ada.idToken.find('.');
    // The token is header.payload.signature. In "hhh.ppp.sss" the dots are at 3 and 7, and
    // substr(4, 3) gives "ppp".
    const auto lastDot = ada.idToken.rfind('.');
    auto payload =
        Json::parse(*base64UrlDecode(ada.idToken.substr(firstDot + 1, lastDot - firstDot - 1)));
    payload["sub"] = bob.uid;
    // Joins the header with its dot, the new payload, and the old signature with its dot.
    const std::string swapped = ada.idToken.substr(0, firstDot + 1)
                                + base64UrlEncode(payload.dump()) + ada.idToken.substr(lastDot);

    // The claims hold the uid, the address, the issue time, the expiry and a last number. A 0
    // there is accepted for a newly signed-up account, as the check after the loop shows, so it is
    // not what gets these tokens refused.
    const struct
    {
        const char *name;
        std::string token;
    } cases[] = {
        {"missing", ""},
        {"garbage", "garbage"},
        {"refresh token", ada.refreshToken},
        {"other secret", stranger.sign({ada.uid, "ada@example.com", now, now + 600, 0})},
        {"altered payload", swapped},
        {"expired", ours.sign({ada.uid, "ada@example.com", now - 7200, now - 3600, 0})},
        {"unknown account", ours.sign({"nobody", "nobody@example.com", now, now + 600, 0})},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_api.get("/api/desktop-access", c.token).status, 401);
        EXPECT_EQ(m_api.post("/api/desktop-access/request", c.token, Json::object()).status, 401);
        EXPECT_EQ(m_api.del("/api/account", c.token).status, 401);
    }
    // the test's own signer holds the real secret, so a fresh token of its making passes
    EXPECT_EQ(m_api.get("/api/desktop-access", ours.sign({ada.uid, "", now, now + 600, 0})).status,
              200);
    // The altered token asked for Bob's account to be deleted; signing in to the same uid shows
    // that it is still there.
    EXPECT_EQ(m_api.signIn("bob@example.com").uid, bob.uid);
}

TEST(AuthStorageTest, PasswordsAreSaltedAndSlowAndTheSecretIsTheOwnersOnly)
{
    BackendFixture backend; // the built-in round count
    AccountApi api(backend);
    const auto first = api.signUp("one@example.com", "same-secret");
    const auto second = api.signUp("two@example.com", "same-secret");

    // A second connection to the database file of the running backend, to see the stored rows and
    // not what the routes report.
    Storage storage(std::filesystem::path(backend.dataDir().toStdString()) / "backend.sqlite3");
    const auto rows = storage.query(
        "SELECT password_salt, password_key, password_iterations FROM auth_accounts ORDER BY uid");
    ASSERT_EQ(rows.size(), 2u);
    for (const auto &row : rows) {
        EXPECT_GE(row.integer("password_iterations"), 100'000);
        EXPECT_THAT(std::get<Blob>(row["password_key"]).bytes, testing::Not(HasSubstr("same")));
    }
    // Both users chose the same password, so with equal salts and rounds their keys would be equal
    // too and show it.
    EXPECT_NE(std::get<Blob>(rows[0]["password_salt"]), std::get<Blob>(rows[1]["password_salt"]));
    EXPECT_NE(std::get<Blob>(rows[0]["password_key"]), std::get<Blob>(rows[1]["password_key"]));
    // refresh tokens are kept only as hashes
    for (const auto &token : {first.refreshToken, second.refreshToken}) {
        EXPECT_FALSE(
            storage.queryOne("SELECT 1 FROM auth_refresh_tokens WHERE token_hash = ?1", {token}));
    }

    const auto secretFile = tokenSecretFile(backend.dataDir().toStdString());
    using std::filesystem::perms;
    // The mask keeps the read, write and execute bits of owner, group and others; what is left has
    // to be 0600.
    EXPECT_EQ(std::filesystem::status(secretFile).permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_GE(std::filesystem::file_size(secretFile), 32u);
}

TEST(IdTokenSignerTest, KeepsItsSecretAcrossRestartsAndNarrowsAWideFile)
{
    QTemporaryDir data;
    const auto file = std::filesystem::path(data.path().toStdString()) / "secret";
    const IdTokenClaims claims{"uid-1", "a@example.com", 100, 200, 3};
    // The temporary signer creates the secret file and is gone after this statement, so the next
    // one can get the same secret only from disk.
    const std::string token = IdTokenSigner(file).sign(claims);

    // Turns 0600 into 0640. Building the next signer has to take the bit away again and leave the
    // secret as it was.
    std::filesystem::permissions(
        file, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
    const IdTokenSigner restarted(file);
    EXPECT_EQ(restarted.verify(token, 150), claims);
    // The expiry second itself is already too late: the claims end at 200, so 150 passes and 200
    // does not.
    EXPECT_EQ(restarted.verify(token, 200), std::nullopt);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);

    // A secret cut to 4 bytes has to stop the constructor. Replacing it silently would void the
    // tokens already issued.
    std::filesystem::resize_file(file, 4);
    // The braces are needed, because `IdTokenSigner(file);` would declare a variable called
    // `file`.
    EXPECT_THROW(IdTokenSigner{file}, std::runtime_error);
}

TEST(PasswordHasherTest, VerifiesOnlyTheSamePassword)
{
    const PasswordHash hash = hashPassword("correct horse", 1000);
    EXPECT_TRUE(verifyPassword("correct horse", hash));
    // One character short, another case, empty, and a trailing space: the input is neither trimmed
    // nor folded.
    for (const char *wrong : {"correct hors", "Correct horse", "", "correct horse "}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(verifyPassword(wrong, hash));
    }
    PasswordHash fewerRounds = hash;
    // The round count is kept with the hash and used to derive the key again, so 999 rounds
    // instead of 1000 give another key and even the right password fails.
    fewerRounds.iterations = 999;
    EXPECT_FALSE(verifyPassword("correct horse", fewerRounds));
}
