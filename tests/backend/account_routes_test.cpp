/*
 * Checks account deletion and the desktop access status over HTTP against a running backend. The
 * tests sign up their users through `m_api` and reach past the routes into the backend's context
 * to add rows, count what is left or change the account options. A small notes module is
 * registered with the fixture, so deletion is also tested on data that is removed through a
 * callback.
 */
#include "account_routes.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include "account_api.h"
#include "backend_context.h"
#include "desktop_access_routes.h"
#include "storage.h"

using namespace dazz::backend;
using dazz::test::AccountApi;
using dazz::test::BackendFixture;

namespace {

// A module of its own, as the sync or photo routes are: per-user rows and a remover.
void registerNotesModule(BackendContext &context)
{
    context.storage().executeScript(
        "CREATE TABLE IF NOT EXISTS notes (uid TEXT NOT NULL, text TEXT NOT NULL)");
    context.server().Post(
        "/notes", [&context](const httplib::Request &request, httplib::Response &response) {
            // The owner of the row comes from the request's credentials and not from its body, so
            // a note belongs to the caller.
            const std::string uid = context.requireUser(request);
            context.storage().execute("INSERT INTO notes (uid, text) VALUES (?1, ?2)",
                                      {uid, request.body});
            sendJson(response, Json::object());
        });
    // This is the module's part in account deletion; without it the notes of a deleted uid would
    // stay behind.
    context.addAccountDataRemover([](Storage &storage, const std::string &uid) {
        storage.execute("DELETE FROM notes WHERE uid = ?1", {uid});
    });
}

class AccountRoutesTest : public testing::Test
{
protected:
    AccountRoutesTest() { dazz::test::useFastPasswordHashing(m_backend); }

    std::int64_t notesOf(const std::string &uid)
    {
        // COUNT gives one row even when nothing matches, so the result can be dereferenced without
        // a check.
        return m_backend.context()
            .storage()
            .queryOne("SELECT COUNT(*) AS n FROM notes WHERE uid = ?1", {uid})
            ->integer("n");
    }

    // Changes one flag on a copy of the current options, so an allow list set earlier stays in
    // force.
    void allowAll(bool allow)
    {
        auto options = m_backend.context().accountOptions();
        options.allowAllDesktop = allow;
        m_backend.context().setAccountOptions(options);
    }

    // Declared before `m_api`, whose constructor reads the port from it.
    BackendFixture m_backend{registerNotesModule};
    AccountApi m_api{m_backend};
};

} // namespace

TEST_F(AccountRoutesTest, DeletionRemovesTheAccountAndAllItsDataButNoOneElses)
{
    const auto ada = m_api.signUp("ada@example.com");
    const auto bob = m_api.signUp("bob@example.com");
    for (const auto &account : {ada, bob}) {
        ASSERT_EQ(m_api.post("/notes", account.idToken, "a note").status, 200);
        ASSERT_EQ(m_api.post("/api/desktop-access/request", account.idToken, Json::object()).status,
                  200);
        // The row goes straight into the table. Both users share the `row_id` 'k1', so only
        // `user_id` tells their rows apart and a deletion by row id would take Bob's too.
        m_backend.context().storage().execute(
            "INSERT INTO sync_rows (user_id, tbl, row_id, data, deleted, op_id) "
            "VALUES (?1, 'projects', 'k1', '{}', 0, 1)",
            {account.uid});
    }

    const auto deleted = m_api.del("/api/account", ada.idToken);
    EXPECT_EQ(deleted.status, 200);

    EXPECT_EQ(notesOf(ada.uid), 0);
    EXPECT_EQ(notesOf(bob.uid), 1);
    const auto syncedRows = [&](const std::string &uid) {
        return m_backend.context()
            .storage()
            .queryOne("SELECT COUNT(*) AS n FROM sync_rows WHERE user_id = ?1", {uid})
            ->integer("n");
    };
    EXPECT_EQ(syncedRows(ada.uid), 0);
    EXPECT_EQ(syncedRows(bob.uid), 1);
    EXPECT_FALSE(m_backend.context().storage().queryOne(
        "SELECT 1 FROM desktop_access WHERE uid = ?1", {ada.uid}));
    EXPECT_EQ(
        m_api
            .toolkit("signInWithPassword", {{"email", "ada@example.com"}, {"password", "secret-1"}})
            .errorMessage(),
        "EMAIL_NOT_FOUND");
    EXPECT_EQ(m_api.refresh(ada.refreshToken).errorMessage(), "INVALID_REFRESH_TOKEN");
    // The token is still well formed and signed, so the lookup gets as far as the account and
    // finds none.
    EXPECT_EQ(m_api.toolkit("lookup", {{"idToken", ada.idToken}}).errorMessage(), "USER_NOT_FOUND");
    // the deleted account's still unexpired token opens nothing any more
    EXPECT_EQ(m_api.del("/api/account", ada.idToken).status, 401);
    EXPECT_EQ(m_api.get("/api/desktop-access", bob.idToken).body["status"], "requested");

    // the address is free again, for a new account
    EXPECT_NE(m_api.signUp("ada@example.com").uid, ada.uid);
}

TEST_F(AccountRoutesTest, DesktopAccessFollowsRequestsFlagsAndTheAllowList)
{
    const auto ada = m_api.signUp("ada@example.com");
    const auto bob = m_api.signUp("bob@example.com");
    const auto statusOf = [&](const AccountApi::Account &account) {
        return m_api.get("/api/desktop-access", account.idToken).body.value("status", "");
    };
    EXPECT_EQ(statusOf(ada), "none");

    const auto requested = m_api.post(
        "/api/desktop-access/request",
        ada.idToken,
        {{"platform", "windows"}, {"osVersion", "Windows 11"}, {"appVersion", "1.9.1+125"}});
    EXPECT_EQ(requested.status, 200);
    EXPECT_EQ(requested.body, Json({{"status", "requested"}}));
    EXPECT_EQ(statusOf(ada), "requested");
    EXPECT_EQ(statusOf(bob), "none");
    // The body has to be a JSON object; an array is refused even from a signed-in user.
    EXPECT_EQ(m_api.post("/api/desktop-access/request", ada.idToken, Json::array()).status, 400);

    auto options = m_backend.context().accountOptions();
    // The list holds the address in another case than the sign-up used, and the match must still
    // succeed.
    options.desktopAllowList = {"BOB@example.com"};
    m_backend.context().setAccountOptions(options);
    EXPECT_EQ(statusOf(bob), "allowed");
    EXPECT_EQ(statusOf(ada), "requested");

    allowAll(true);
    EXPECT_EQ(statusOf(ada), "allowed");
    // A request from a user who is already allowed answers the effective status and not
    // `requested`.
    EXPECT_EQ(m_api.post("/api/desktop-access/request", ada.idToken, Json::object()).body["status"],
              "allowed");
}
