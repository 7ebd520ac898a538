/*
 * Tells a signed-in user whether the desktop app is open to them and records their requests for
 * access. Both routes take the user id from the bearer token and answer through statusOf(), which
 * weighs the account options against the stored row. The table keeps one row per user, and a
 * remover registered here deletes it along with the account.
 */
#include "desktop_access_routes.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <httplib.h>

#include "auth_routes.h"
#include "backend_context.h"
#include "storage.h"

namespace dazz::backend {
namespace {

// In bytes, per field; longer text is cut, not refused.
constexpr std::size_t kMaxFieldLength = 200;

constexpr const char *kDesktopAccessRoutesSchema = R"sql(
CREATE TABLE IF NOT EXISTS desktop_access (
    uid TEXT PRIMARY KEY,
    status TEXT NOT NULL,
    platform TEXT NOT NULL,
    os_version TEXT NOT NULL,
    app_version TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
)sql";

// Compares without regard to ASCII case. Both ranges have an end, so addresses of different length
// never match. The unsigned char parameters keep bytes above 127 in the range std::tolower
// accepts.
bool sameAddress(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// The first rule that grants access wins: the option for all accounts, then the allow list, then
// the stored row. The options are read on each call, so a change to them shows in the next answer
// without touching the table.
std::string statusOf(BackendContext &context, const std::string &uid)
{
    const AccountOptions options = context.accountOptions();
    if (options.allowAllDesktop)
        return "allowed";
    if (const auto email = accountEmail(context.storage(), uid)) {
        const bool listed =
            std::any_of(options.desktopAllowList.begin(),
                        options.desktopAllowList.end(),
                        [&](const std::string &allowed) { return sameAddress(allowed, *email); });
        if (listed)
            return "allowed";
    }
    // Reached only when the options grant nothing; a user without a row has not asked yet and gets
    // "none".
    const auto row =
        context.storage().queryOne("SELECT status FROM desktop_access WHERE uid = ?1", {uid});
    if (!row)
        return "none";
    // Any stored status other than "allowed" is reported as "requested".
    return row->text("status") == "allowed" ? "allowed" : "requested";
}

// A short text field of the request; what the client sends is only kept for the admin.
std::string field(const Json &body, std::string_view key)
{
    // A missing field or one of another type becomes an empty string, which satisfies the NOT NULL
    // columns, so an incomplete request is still recorded.
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return {};
    return it->get<std::string>().substr(0, kMaxFieldLength);
}

} // namespace

void registerDesktopAccessRoutes(BackendContext &context)
{
    context.storage().executeScript(kDesktopAccessRoutesSchema);
    context.server().Get("/api/desktop-access",
                         [&context](const httplib::Request &request, httplib::Response &response) {
                             const std::string uid = context.requireUser(request);
                             sendJson(response, Json{{"status", statusOf(context, uid)}});
                         });
    context.server().Post(
        "/api/desktop-access/request",
        [&context](const httplib::Request &request, httplib::Response &response) {
            // Comes before the body is parsed, so a caller without a valid token gets 401 whatever
            // the body holds.
            const std::string uid = context.requireUser(request);
            const Json body = parseJsonObject(request);
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            // a request never takes back an access that was granted
            context.storage().execute(
                "INSERT INTO desktop_access (uid, status, platform, os_version, app_version, "
                "updated_at) VALUES (?1, 'requested', ?2, ?3, ?4, ?5) "
                "ON CONFLICT (uid) DO UPDATE SET platform = excluded.platform, "
                "os_version = excluded.os_version, app_version = excluded.app_version, "
                "updated_at = excluded.updated_at",
                {uid,
                 field(body, "platform"),
                 field(body, "osVersion"),
                 field(body, "appVersion"),
                 std::int64_t{now}});
            // Computed afresh instead of answering "requested": a user on the allow list gets
            // "allowed" although the new row says 'requested'.
            sendJson(response, Json{{"status", statusOf(context, uid)}});
        });
    context.addAccountDataRemover([](Storage &storage, const std::string &uid) {
        // Uses the storage it is handed, the one whose transaction removeAccountData() has opened;
        // a user without a row is no error.
        storage.execute("DELETE FROM desktop_access WHERE uid = ?1", {uid});
    });
}

} // namespace dazz::backend
