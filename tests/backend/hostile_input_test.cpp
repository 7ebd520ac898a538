// Every route that reads a body, fed what an attacker or a broken client sends.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <httplib.h>

#include <QFileInfo>

#include "account_api.h"
#include "backend_context.h"
#include "backend_fixture.h"
#include "raw_socket.h"

using namespace dazz::backend;
using dazz::test::AccountApi;
using dazz::test::BackendFixture;
using dazz::test::RawSocket;

namespace {

// A depth of 2 gives {"a":[[]],"b":1}. The text is 2 * depth + 12 bytes long, so depth 10,000
// makes about 20 KB and depth 200,000 about 400 KB, which is enough to pass the size limit of some
// routes before the depth matters.
std::string nested(std::size_t depth)
{
    // an object whose first value is deep, with another key after it
    return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"b\":1}";
}

struct Route
{
    std::string path;
    bool withToken;
};

class HostileInputTest : public testing::Test
{
protected:
    // Signing up goes through the running backend and yields the token for the routes that need
    // one. The read timeout is generous because bodies of up to 10 MB are posted.
    HostileInputTest()
        : m_api(m_backend)
        , m_client("127.0.0.1", m_backend.port())
    {
        m_client.set_connection_timeout(5);
        m_client.set_read_timeout(30);
        m_token = m_api.signUp("mallory@example.com").idToken;
    }

    // The Sentry header goes out with every request, so that one loop can also post to the
    // envelope route. The bearer token is added only where the route asks for it; the path is not
    // looked at.
    httplib::Headers headers(const Route &route) const
    {
        httplib::Headers result{
            {"X-Sentry-Auth",
             "Sentry sentry_version=7, sentry_key=0123456789abcdef0123456789abcdef"}};
        if (route.withToken)
            result.emplace("Authorization", "Bearer " + m_token);
        return result;
    }

    // Declared first because m_api and m_client are built from it, and so destroyed after both.
    BackendFixture m_backend;
    AccountApi m_api;
    httplib::Client m_client;
    std::string m_token;
};

TEST_F(HostileInputTest, EveryRouteRefusesHostileBodiesAndTheServerStaysUp)
{
    const std::vector<Route> routes{
        {"/identitytoolkit/v1/accounts:signUp?key=k", false},
        {"/identitytoolkit/v1/accounts:signInWithPassword?key=k", false},
        {"/identitytoolkit/v1/accounts:sendOobCode?key=k", false},
        {"/identitytoolkit/v1/accounts:lookup?key=k", false},
        {"/identitytoolkit/v1/accounts:update?key=k", false},
        {"/securetoken/v1/token?key=k", false},
        {"/api/desktop-access/request", true},
        {"/api/events", false},
        {"/api/1/envelope/", false},
        {"/api/sync/upload", true},
    };

    struct Body
    {
        const char *name;
        std::string text;
        std::vector<int> statuses;
    };

    // The statuses listed are those acceptable on any of the routes. A deep or long body may be
    // refused for its size on one route and for its content on another, hence 400 or 413. Wrong
    // types may also give 200, since an upload answers 200 and reports its bad entries one by one.
    const std::vector<Body> bodies{
        {"10,000 deep", nested(10000), {400, 413}},
        {"200,000 deep", nested(200000), {400, 413}},
        {"10 MB", "{\"a\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}", {400, 413}},
        {"invalid UTF-8", "{\"email\":\"\xff\xfe\",\"password\":\"\xc3\"}", {400}},
        {"wrong types",
         R"({"email":1,"password":[],"idToken":{},"sessionId":2,"deviceId":true,"events":"x",)"
         R"("batch":[{"op":1,"table":[],"id":{}},{"op":"PUT","table":"tags","id":"t","data":1}]})",
         {200, 400}},
        {"a list", "[1,2,3]", {400}},
    };
    for (const Route &route : routes) {
        for (const Body &body : bodies) {
            SCOPED_TRACE(route.path + " " + body.name);
            const auto result =
                m_client.Post(route.path.c_str(), headers(route), body.text, "application/json");
            // refused before it was read, the rest of a large body meets a closed connection
            if (!result && body.text.size() > BackendContext::kDefaultBodyLimit)
                continue;
            ASSERT_TRUE(result) << httplib::to_string(result.error());
            EXPECT_THAT(body.statuses, testing::Contains(result->status)) << result->body;
            // Asked after each answered body, so that a server that has gone down is blamed on the
            // body named in the trace.
            const auto health = m_client.Get("/health");
            ASSERT_TRUE(health) << "the backend stopped answering";
            EXPECT_EQ(health->status, 200);
        }
    }
}

TEST_F(HostileInputTest, WrongTypesInAnUploadAreRefusedPerEntry)
{
    // Four entries, of which only the second is good: the others have a number as op, an object as
    // id, and a string in place of an entry. Each error's index is the position in the batch, so
    // errors[1] carries index 2.
    const std::string batch =
        R"({"batch":[{"op":1,"table":"tags","id":"a"},{"op":"PUT","table":"tags","id":"b","data":{"label":"ok"}},)"
        R"({"op":"PUT","table":"tags","id":{"x":1}},"not an entry"]})";
    // "this->" is needed because the new variable already hides the member function of the same
    // name inside its own initializer. The empty path is not used by headers().
    auto headers = this->headers({"", true});
    const auto result = m_client.Post("/api/sync/upload", headers, batch, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const Json answer = Json::parse(result->body);
    ASSERT_EQ(answer["errors"].size(), 3U) << result->body;
    EXPECT_EQ(answer["errors"][0]["index"], 0);
    EXPECT_EQ(answer["errors"][1]["index"], 2);
    EXPECT_FALSE(answer["errors"][1].contains("id")) << "an id that is no text is not echoed";
    EXPECT_EQ(answer["errors"][2]["index"], 3);
}

TEST_F(HostileInputTest, BodiesOverARoutesLimitAre413BeforeTheyAreRead)
{
    struct Case
    {
        std::string path;
        std::size_t bytes;
        const char *status;
    };

    // the auth routes take small bodies, an upload a few megabytes
    const std::vector<Case> cases{
        {"/identitytoolkit/v1/accounts:signUp?key=k", 65 * 1024, "413"},
        {"/api/events", 300 * 1024, "413"},
        {"/api/1/envelope/", 300 * 1024, "413"},
        {"/api/sync/upload", 70 * 1024 * 1024, "413"},
        {"/api/sync/upload", 17 * 1024 * 1024, "413"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.bytes));
        // only the head is sent: the answer must come without the body
        RawSocket socket(m_backend.port());
        ASSERT_TRUE(socket.connected());
        // Content-Length announces bytes that never follow. A server waiting for them would stay
        // silent until waitFor gives up after 20 seconds. The token is sent in each case, so that
        // the upload is not turned away for lacking one.
        ASSERT_TRUE(socket.send("POST " + c.path
                                + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                  "Authorization: Bearer "
                                + m_token
                                + "\r\n"
                                  "Content-Type: application/json\r\nContent-Length: "
                                + std::to_string(c.bytes) + "\r\n\r\n"));
        ASSERT_TRUE(socket.waitFor("\r\n\r\n", std::chrono::seconds(20)));
        // Twelve characters are the protocol, a space and the three digits, as in "HTTP/1.1 413";
        // the reason phrase is left out.
        EXPECT_EQ(socket.received().substr(0, 12), std::string("HTTP/1.1 ") + c.status);
    }
    // a body within the upload's limit is read (and refused for not being JSON)
    const auto result = m_client.Post("/api/sync/upload",
                                      headers({"", true}),
                                      std::string(5 * 1024 * 1024, ' '),
                                      "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
}

TEST_F(HostileInputTest, ThePartialUpdateOfAMissingRowIsRefusedForThatEntry)
{
    // The lambda returns a value, so it can use EXPECT but not ASSERT, which returns void. As
    // EXPECT carries on after a failure, the result is tested again before it is read.
    const auto upload = [&](const Json &batch) {
        const auto result = m_client.Post("/api/sync/upload",
                                          headers({"", true}),
                                          Json{{"batch", batch}}.dump(),
                                          "application/json");
        EXPECT_TRUE(result && result->status == 200);
        return result ? Json::parse(result->body) : Json();
    };
    // Leaves "k" as a row that existed and was deleted, in contrast to the id "never" below. This
    // relies on the entries of a batch being applied in order.
    upload(Json::array({{{"op", "PUT"}, {"table", "tags"}, {"id", "k"}, {"data", {{"label", "A"}}}},
                        {{"op", "DELETE"}, {"table", "tags"}, {"id", "k"}}}));
    // Entries 0 and 1 patch a deleted row and one that was never written. Entry 3 patches the row
    // that entry 2 has just created, so a refusal must not stop the rest, and later entries must
    // see the effect of earlier ones.
    const Json answer = upload(Json::array(
        {{{"op", "PATCH"}, {"table", "tags"}, {"id", "k"}, {"data", {{"label", "late"}}}},
         {{"op", "PATCH"}, {"table", "tags"}, {"id", "never"}, {"data", {{"label", "x"}}}},
         {{"op", "PUT"}, {"table", "tags"}, {"id", "n"}, {"data", {{"label", "new"}}}},
         {{"op", "PATCH"}, {"table", "tags"}, {"id", "n"}, {"data", {{"color", "red"}}}}}));
    // The whole list is compared, which also proves that entries 2 and 3 raised no error.
    EXPECT_EQ(
        answer["errors"],
        Json::parse(
            R"([{"index":0,"message":"row does not exist","op":"PATCH","table":"tags","id":"k"},
                              {"index":1,"message":"row does not exist","op":"PATCH","table":"tags","id":"never"}])"));
    // a whole-row put still recreates a deleted row
    const Json again = upload(
        Json::array({{{"op", "PUT"}, {"table", "tags"}, {"id", "k"}, {"data", {{"label", "B"}}}}}));
    EXPECT_TRUE(again["errors"].empty());
}

TEST_F(HostileInputTest, TheDatabaseFileIsOwnerOnly)
{
    const QFileInfo file(m_backend.dataDir() + QStringLiteral("/backend.sqlite3"));
    ASSERT_TRUE(file.exists());
    // Clears the read and write bits of the owner and expects nothing to be left, so any bit for
    // group or others, or an execute bit, fails. Qt reports the current user's rights separately
    // from the owner's, hence both pairs in the mask.
    EXPECT_EQ(file.permissions()
                  & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions());
}

} // namespace
