/*
 * Starts real servers on loopback ports and checks through an HTTP client what they answer: the
 * health route, a taken port, bearer tokens, errors thrown in handlers, and stopping. Two tests
 * hand registerProbeRoutes to the fixture, so that small routes exist whose handlers reach the
 * helpers being tested. Tokens are checked by a callback set on the fixture's context, and
 * requests get 401 until it is installed.
 */
#include "backend_server.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <QDir>
#include <QTemporaryDir>

#include "backend_context.h"
#include "backend_fixture.h"

using namespace dazz::backend;
using dazz::test::BackendFixture;
using testing::HasSubstr;
using testing::Not;

namespace {

httplib::Client clientFor(const BackendFixture &backend)
{
    httplib::Client client("127.0.0.1", backend.port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

// Each handler calls a helper or throws at once, so a status seen by a test can be traced to that
// one cause. The /whoami lambda holds a reference to the context, which must therefore outlive the
// requests.
void registerProbeRoutes(BackendContext &context)
{
    context.server().Get("/whoami",
                         [&context](const httplib::Request &request, httplib::Response &response) {
                             sendJson(response, Json{{"user", context.requireUser(request)}});
                         });
    context.server().Get("/conflict", [](const httplib::Request &, httplib::Response &) {
        throw HttpFailure(409, "CONFLICT");
    });
    // A plain std::runtime_error instead of an HttpFailure: it must come out as 500 INTERNAL, and
    // its text must not reach the client.
    context.server().Get("/crash", [](const httplib::Request &, httplib::Response &) {
        throw std::runtime_error("secret internals");
    });
    context.server().Post("/named",
                          [](const httplib::Request &request, httplib::Response &response) {
                              const Json body = parseJsonObject(request);
                              sendJson(response, Json{{"name", requireString(body, "name")}}, 201);
                          });
}

} // namespace

TEST(BackendServerTest, ServesHealthOnAFreeLoopbackPort)
{
    // Both fixtures are alive at once, so equal ports would mean that they share one.
    BackendFixture first;
    BackendFixture second;
    EXPECT_GT(first.port(), 0);
    EXPECT_NE(first.port(), second.port());
    EXPECT_EQ(first.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(first.port()));

    auto client = clientFor(first);
    const auto result = client.Get("/health");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(Json::parse(result->body), Json({{"status", "ok"}}));
    EXPECT_TRUE(QDir(first.dataDir()).exists(QStringLiteral("backend.sqlite3")));
}

TEST(BackendServerTest, RefusesAPortThatIsTaken)
{
    BackendFixture running;
    QTemporaryDir data;
    // The constructor itself must throw, not a later run(), because run() is not called here. The
    // second check asks for port 0 with an empty data path, so there the port cannot be the cause.
    EXPECT_THROW(
        BackendServer(BackendOptions{running.port(), data.path().toStdString(), false, {}}),
        BackendError);
    EXPECT_THROW(BackendServer(BackendOptions{0, {}, false, {}}), BackendError);
}

TEST(BackendServerTest, BearerHookAdmitsOnlyVerifiedTokens)
{
    BackendFixture backend(registerProbeRoutes);
    auto client = clientFor(backend);

    // nothing verifies tokens until a verifier is installed
    auto refused = client.Get("/whoami", {{"Authorization", "Bearer good"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    // Three outcomes are needed: a user id, an empty user id, which must count as no user, and
    // nullopt for a token that is not known.
    backend.context().setTokenVerifier([](std::string_view token) -> std::optional<std::string> {
        if (token == "good")
            return "user-7";
        if (token == "empty")
            return "";
        return std::nullopt;
    });

    struct Case
    {
        const char *authorization; // nullptr: no header
        int status;
    };

    // The last row shows what is tolerated: the scheme in lower case and extra blanks around the
    // token. The verifier compares the whole token with "good", so the blanks must be gone before
    // it is called.
    const std::vector<Case> cases{
        {nullptr, 401},
        {"", 401},
        {"Bearer", 401},
        {"Bearer ", 401},
        {"Basic good", 401},
        {"Bearer wrong", 401},
        {"Bearer empty", 401},
        {"Bearergood", 401},
        {"Bearer good", 200},
        {"bearer  good ", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.authorization ? c.authorization : "(none)");
        httplib::Headers headers;
        // A missing header and a header with an empty value are separate cases, so nullptr adds
        // nothing while "" is sent.
        if (c.authorization)
            headers.emplace("Authorization", c.authorization);
        const auto result = client.Get("/whoami", headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(Json::parse(result->body)["user"], "user-7");
        } else {
            EXPECT_EQ(Json::parse(result->body)["error"]["message"], "UNAUTHENTICATED");
        }
    }
}

TEST(BackendServerTest, TurnsHandlerFailuresIntoJsonErrors)
{
    BackendFixture backend(registerProbeRoutes);
    auto client = clientFor(backend);

    struct Case
    {
        const char *method;
        const char *path;
        std::string body;
        int status;
        const char *message;
    };

    // "[1]" is valid JSON but no object, so parseJsonObject refuses it just like broken text.
    // {"name": 3} passes that step and fails in requireString, which reports a value of the wrong
    // type as MISSING_NAME.
    const std::vector<Case> cases{
        {"GET", "/conflict", {}, 409, "CONFLICT"},
        {"GET", "/crash", {}, 500, "INTERNAL"},
        {"POST", "/named", "{not json", 400, "INVALID_JSON"},
        {"POST", "/named", "[1]", 400, "INVALID_JSON"},
        {"POST", "/named", R"({"name": 3})", 400, "MISSING_NAME"},
    };
    for (const auto &c : cases) {
        // The inner parentheses make a std::string first; without them two char pointers would be
        // added, which does not compile.
        SCOPED_TRACE(c.path + (" " + c.body));
        const auto result = std::string(c.method) == "GET"
                                ? client.Get(c.path)
                                : client.Post(c.path, c.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        const Json body = Json::parse(result->body);
        EXPECT_EQ(body["error"]["code"], c.status);
        EXPECT_EQ(body["error"]["message"], c.message);
        EXPECT_THAT(result->body, Not(HasSubstr("secret")));
    }
    // the server still answers after a handler threw
    const auto ok = client.Post("/named", R"({"name": "Sunset"})", "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 201);
    EXPECT_EQ(Json::parse(ok->body)["name"], "Sunset");
}

TEST(BackendServerTest, StopBeforeRunEndsRunAtOnce)
{
    QTemporaryDir data;
    BackendServer server(BackendOptions{0, data.path().toStdString(), false, {}});
    // The stop must be remembered until run() is called. If it were lost, run() would block and
    // the test would hang, since nothing stops the server afterwards.
    server.stop();
    EXPECT_TRUE(server.run());
}
