#include "services/feature_flags.h"

#include <coroutine>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "backend_fixture.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "utils/feature_flag_client.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz::test {
namespace {

TEST(FeatureFlagHashTest, Fnv1aOverUtf16CodeUnits)
{
    const struct
    {
        QString text;
        std::uint32_t hash;
    } cases[] = {
        {u""_s, 0x811c9dc5u},
        {u"a"_s, 0xe40c292cu},
        {u"foobar"_s, 0xbf9cf968u},
        {u"user-42"_s, 0x026073abu},
        {u"Zoë"_s, 0x7907a397u},
        {u"Kateryna Шевченко"_s, 0x68d4b778u},
        {u"日本"_s, 0x5ffcbea4u},
        {u"😀"_s, 0xcb31c4b8u}, // a surrogate pair: two code units
        {u"naïve-ü-ß"_s, 0xa67da01du},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fnv1a32(c.text), c.hash);
    }
}

TEST(FeatureFlagHashTest, OnlyVersionOneIsKnown)
{
    EXPECT_EQ(rolloutHash(u"dazzloom-stats"_s, u"user-3"_s, 1), 0.314);
    EXPECT_EQ(rolloutHash(u"dazzloom-stats"_s, u"user-3"_s, 2), std::nullopt);
}

Json rolloutPayload(const Json &rule)
{
    return Json{{"features",
                 {{"dazzloom-stats", {{"defaultValue", false}, {"rules", Json::array({rule})}}}}}};
}

TEST(FeatureSetTest, RolloutIncludesExactlyTheUsersTheHashPlaces)
{
    const auto bySeedKey = FeatureSet::fromPayload(
        rolloutPayload({{"force", true}, {"coverage", 0.5}, {"hashAttribute", "uid"}}));
    const auto bySeed = FeatureSet::fromPayload(rolloutPayload(
        {{"force", true}, {"coverage", 0.7}, {"hashAttribute", "uid"}, {"seed", "s1"}}));

    const struct
    {
        const FeatureSet *features;
        QString uid;
        bool on;
    } cases[] = {
        {&bySeedKey, u"user-1"_s, false},            // 0.556
        {&bySeedKey, u"user-2"_s, false},            // 0.941
        {&bySeedKey, u"user-3"_s, true},             // 0.314
        {&bySeedKey, u"user-42"_s, true},            // 0.195
        {&bySeedKey, u"Zoë"_s, false},               // 0.855
        {&bySeedKey, u"Kateryna Шевченко"_s, false}, // 0.592
        {&bySeedKey, u"日本"_s, false},              // 0.572
        {&bySeedKey, u"😀"_s, true},                  // 0.176
        {&bySeedKey, u"naïve-ü-ß"_s, false},         // 0.653
        {&bySeed, u"user-1"_s, true},                // 0.62
        {&bySeed, u"日本"_s, false},                 // 0.82
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.uid.toStdString());
        EXPECT_EQ(c.features->isOn(u"dazzloom-stats"_s, Json{{"uid", c.uid.toStdString()}}), c.on);
    }
}

TEST(FeatureSetTest, RolloutWithoutTheHashAttributeFallsThrough)
{
    // The default hash attribute is "id", which the app does not send.
    const auto features =
        FeatureSet::fromPayload(rolloutPayload({{"force", true}, {"coverage", 1.0}}));
    EXPECT_FALSE(features.isOn(u"dazzloom-stats"_s, Json{{"uid", "user-3"}}));
    EXPECT_TRUE(features.isOn(u"dazzloom-stats"_s, Json{{"id", "user-3"}}));
}

TEST(FeatureSetTest, ForceRulesFollowTheirConditions)
{
    const Json attributes{{"uid", "u1"},
                          {"device", "desktop"},
                          {"appBuild", 125},
                          {"guest", false},
                          {"appLanguage", "uk"},
                          {"appVersion", "2.4.0"},
                          {"profile", {{"tier", "pro"}}}};

    const struct
    {
        const char *condition;
        bool holds;
    } cases[] = {
        {R"({"guest": false})", true},
        {R"({"guest": true})", false},
        {R"({"device": "desktop", "appLanguage": "uk"})", true},
        {R"({"device": "desktop", "appLanguage": "de"})", false},
        {R"({"appBuild": {"$gte": 125}})", true},
        {R"({"appBuild": {"$gt": 125}})", false},
        {R"({"appBuild": {"$lt": 200, "$gt": 100}})", true},
        {R"({"appLanguage": {"$in": ["de", "uk"]}})", true},
        {R"({"appLanguage": {"$nin": ["de", "uk"]}})", false},
        {R"({"uid": {"$ne": "u2"}})", true},
        {R"({"email": {"$exists": true}})", false},
        {R"({"email": {"$exists": false}})", true},
        {R"({"missing": "x"})", false},
        {R"({"profile.tier": "pro"})", true},
        {R"({"$or": [{"guest": true}, {"appBuild": 125}]})", true},
        {R"({"$and": [{"guest": false}, {"appBuild": 1}]})", false},
        {R"({"$not": {"guest": true}})", true},
        {R"({"appBuild": {"$gte": "125"}})", false},    // a number is never ordered against a text
        {R"({"appVersion": {"$regex": "^2"}})", false}, // unsupported operators stay off
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        const auto features = FeatureSet::fromPayload(
            rolloutPayload({{"condition", Json::parse(c.condition)}, {"force", true}}));
        EXPECT_EQ(features.isOn(u"dazzloom-stats"_s, attributes), c.holds);
    }
}

TEST(FeatureSetTest, FirstMatchingRuleWinsThenTheDefault)
{
    const auto features = FeatureSet::fromPayload(Json::parse(R"({"features": {
        "a": {"defaultValue": true, "rules": [
            {"condition": {"guest": true}, "force": false},
            {"condition": {"guest": true}, "force": true}]},
        "zero": {"defaultValue": 0},
        "empty": {"defaultValue": ""},
        "null": {},
        "text": {"defaultValue": "blue"}}})"));
    EXPECT_FALSE(features.isOn(u"a"_s, Json{{"guest", true}}));
    EXPECT_TRUE(features.isOn(u"a"_s, Json{{"guest", false}}));
    EXPECT_FALSE(features.isOn(u"zero"_s, Json::object()));
    EXPECT_FALSE(features.isOn(u"empty"_s, Json::object()));
    EXPECT_FALSE(features.isOn(u"null"_s, Json::object()));
    EXPECT_TRUE(features.isOn(u"text"_s, Json::object()));
    EXPECT_FALSE(features.isOn(u"unknown"_s, Json::object()));
    EXPECT_EQ(features.value(u"unknown"_s, Json::object()), std::nullopt);
}

TEST(FeatureSetTest, PayloadOfTheWrongShapeIsRefused)
{
    for (const char *payload : {R"([])",
                                R"({})",
                                R"({"features": []})",
                                R"({"features": {"a": 1}})",
                                R"({"features": {"a": {"rules": {}}}})",
                                R"({"features": {"a": {"rules": [{"coverage": "half"}]}}})"}) {
        SCOPED_TRACE(payload);
        EXPECT_THROW(FeatureSet::fromPayload(Json::parse(payload)), InvalidResponseError);
    }
}

TEST(FeatureFlagsLanguageTest, ChosenThenSystemLanguageElseEnglish)
{
    const struct
    {
        std::optional<QString> chosen;
        QString system;
        QString expected;
    } cases[] = {
        {std::nullopt, u"it"_s, u"en"_s},
        {std::nullopt, u"de"_s, u"de"_s},
        {u"uk"_s, u"de"_s, u"uk"_s},
        {u"xx"_s, u"de"_s, u"en"_s},
        {std::nullopt, u"iw"_s, u"en"_s}, // replaced by "he", not an app language
        {std::nullopt, u""_s, u"en"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.value_or(u"-"_s).toStdString() + "/" + c.system.toStdString());
        EXPECT_EQ(flagLanguage(c.chosen, c.system), c.expected);
    }
}

// Answers every request only when released, so a test sees the state before the answer.
class GatedHttpClient final : public HttpClient
{
public:
    struct Awaiter // trivially destructible: g++ 12 may destroy a co_await temporary twice
    {
        GatedHttpClient *client;

        bool await_ready() const noexcept { return client->m_released; }

        void await_suspend(std::coroutine_handle<> handle) const
        {
            client->m_waiting.push_back(handle);
        }

        void await_resume() const noexcept {}
    };

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request.url.toString());
        co_await Awaiter{this};
        co_return response;
    }

    void release()
    {
        m_released = true;
        for (const auto waiting : std::exchange(m_waiting, {}))
            waiting.resume();
    }

    HttpResponse response;
    std::vector<QString> requests;

private:
    bool m_released = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

class FeatureFlagsTest : public ::testing::Test
{
protected:
    void TearDown() override { m_http.release(); } // no coroutine is left suspended

    FeatureFlagsEnvironment environment(QString build = u"125"_s)
    {
        return {&m_http,
                u"http://127.0.0.1:9"_s,
                u"sdk-Pq7Rt2Wx9Zb4Nm6V"_s,
                u"2.4.0"_s,
                std::move(build),
                std::nullopt,
                u"de"_s};
    }

    void answerWith(int status, const Json &body)
    {
        m_http.response.status = status;
        m_http.response.body = QByteArray::fromStdString(body.dump());
    }

    GatedHttpClient m_http;
};

TEST_F(FeatureFlagsTest, OffUntilTheServiceAnswersThenNotified)
{
    answerWith(200, rolloutPayload({{"condition", {{"guest", false}}}, {"force", true}}));
    const auto flags = FeatureFlags::start(false, u"user-1"_s, environment());
    int notified = 0;
    QObject::connect(flags.get(), &FeatureFlags::changed, [&] { ++notified; });

    EXPECT_FALSE(flags->isOn(kStatsFlag));
    EXPECT_FALSE(flags->isReady());
    EXPECT_THAT(m_http.requests,
                ::testing::ElementsAre(u"http://127.0.0.1:9/api/features/sdk-Pq7Rt2Wx9Zb4Nm6V"_s));

    m_http.release();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(flags->isOn(kStatsFlag));
    EXPECT_FALSE(flags->isOn(kTagsFlag)); // unknown to the service
}

TEST_F(FeatureFlagsTest, SendsTheAttributesInOrder)
{
    const struct
    {
        bool guest;
        QString build;
        const char *expected;
    } cases[] = {
        {false,
         u"125"_s,
         R"({"uid":"u-9","device":"desktop","platform":"windows","appVersion":"2.4.0","appBuild":125,"guest":false,"appLanguage":"de"})"},
        {true,
         u"1.5"_s,
         R"({"uid":"u-9","device":"desktop","platform":"windows","appVersion":"2.4.0","appBuild":0,"guest":true,"appLanguage":"de"})"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.build.toStdString());
        const auto flags = FeatureFlags::start(c.guest, u"u-9"_s, environment(c.build));
        EXPECT_EQ(flags->attributes().dump(), c.expected);
    }
}

TEST_F(FeatureFlagsTest, DisposedBeforeTheAnswerNotifiesNobody)
{
    answerWith(200, rolloutPayload({{"force", true}}));
    const auto flags = FeatureFlags::start(false, u"user-1"_s, environment());
    int notified = 0;
    QObject::connect(flags.get(), &FeatureFlags::changed, [&] { ++notified; });
    flags->dispose();
    m_http.release();
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(flags->isOn(kStatsFlag));
}

TEST_F(FeatureFlagsTest, DestroyedBeforeTheAnswerIsSafe)
{
    answerWith(200, rolloutPayload({{"force", true}}));
    FeatureFlags::start(false, u"user-1"_s, environment()).reset();
    m_http.release();
}

TEST_F(FeatureFlagsTest, FailedAnswerLeavesEveryFlagOffWithAWarning)
{
    const struct
    {
        int status;
        QByteArray body;
    } cases[] = {{503, "{}"}, {200, "not json"}, {200, R"({"features": 3})"}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        GatedHttpClient http;
        http.response.status = c.status;
        http.response.body = c.body;
        auto env = environment();
        env.http = &http;
        LogCapture log;
        const auto flags = FeatureFlags::start(false, u"user-1"_s, env);
        int notified = 0;
        QObject::connect(flags.get(), &FeatureFlags::changed, [&] { ++notified; });
        http.release();
        EXPECT_EQ(notified, 0);
        EXPECT_FALSE(flags->isOn(kStatsFlag));
        const QStringList warnings = log.lines(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(
            warnings.front().startsWith(u"Feature flags unavailable, every flag is off: "_s))
            << warnings.front().toStdString();
    }
}

class FeatureFlagsBackendTest : public ::testing::Test
{
protected:
    FeatureSet fetch()
    {
        const auto response = runTask(
            m_client.send(HttpRequest::get(m_backend.url(u"/api/features/sdk-dazz-local"_s))));
        EXPECT_EQ(response.status, 200);
        return FeatureSet::fromPayload(response.json());
    }

    BackendFixture m_backend;
    FakeClock m_clock;
    QNetworkAccessManager m_network;
    NetworkHttpClient m_client{m_network, m_clock};
};

TEST_F(FeatureFlagsBackendTest, ServesEveryFlagOnByDefault)
{
    const auto features = fetch();
    for (const auto key : {kStatsFlag,
                           kTagsFlag,
                           kAbandonedStatusFlag,
                           kCanvasSizesFlag,
                           kCatalogueFlag,
                           kCollectionExportFlag,
                           kKitAutofillFlag,
                           kKitCheckFlag,
                           kLegendScanFlag,
                           kLegendSymbolsFlag,
                           kStickerSheetFlag}) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_TRUE(features.isOn(key.toString(), Json::object()));
    }
}

TEST_F(FeatureFlagsBackendTest, ServesThePayloadOfItsDataFolder)
{
    std::ofstream(m_backend.dataDir().toStdString() + "/feature_flags.json")
        << rolloutPayload({{"condition", {{"guest", true}}}, {"force", true}}).dump();
    const auto features = fetch();
    EXPECT_TRUE(features.isOn(kStatsFlag.toString(), Json{{"guest", true}}));
    EXPECT_FALSE(features.isOn(kStatsFlag.toString(), Json{{"guest", false}}));
    EXPECT_FALSE(features.isOn(kTagsFlag.toString(), Json::object()));
}

} // namespace
} // namespace dazz::test
