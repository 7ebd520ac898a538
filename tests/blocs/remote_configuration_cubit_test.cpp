/*
 * Checks how remote configuration moves from defaults, through values kept in preferences, to
 * fetched ones, and how promotions are parsed from it. A scripted HTTP client, a fake clock and an
 * in-memory store belong to the fixture, so each test builds its own client and cubit on top of
 * them and can build a second pair to act as a later run. Calling init() publishes what is already
 * known and then waits for the fetch, which lets tests look at the state in between.
 */
#include "blocs/remote_configuration_cubit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "log_capture.h"
#include "run_task.h"
#include "scripted_http_client.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using testing::ElementsAre;
using testing::SizeIs;

namespace dazz::test {
namespace {

class RemoteConfigurationCubitTest : public testing::Test
{
protected:
    RemoteConfigurationCubitTest()
        : m_http([this](const HttpRequest &) -> std::optional<HttpResponse> {
            // Status and entries are read when a request arrives, so a test may change them after
            // the fixture is built.
            if (m_status != 200)
                return jsonResponse("{}", m_status);
            return jsonResponse(QByteArray::fromStdString(Json{{"entries", m_entries}}.dump()));
        })
    {}

    // Seeds the store with the values an earlier run would have left active; call it before
    // init().
    void remember(const Json &active)
    {
        m_store.seed(u"remote_config_active"_s, QString::fromStdString(active.dump()));
    }

    int m_status = 200;
    Json m_entries = Json::object();
    ScriptedHttpClient m_http;
    FakeClock m_clock;
    InMemoryPreferences m_store;
};

TEST_F(RemoteConfigurationCubitTest, DefaultsUntilTheFetchThenFetchedValues)
{
    m_http.setHandler({}); // the fetch waits until released
    RemoteConfigClient client(m_http, u"http://127.0.0.1:9"_s, m_store, m_clock);
    RemoteConfigurationCubit cubit(client);
    EXPECT_EQ(cubit.state(), RemoteAppConfigurationData{});

    // The task is already running up to its wait for the response, so the defaults can be checked
    // before anything is released.
    auto init = cubit.init();
    EXPECT_EQ(cubit.state().versionNudgeUpdate, u"1.0.0"_s);
    EXPECT_EQ(cubit.state().versionForceUpdate, u"1.0.0"_s);
    EXPECT_THAT(cubit.state().promotions, testing::Optional(SizeIs(0)));
    EXPECT_EQ(cubit.state().currentPromotion, std::nullopt);

    // A promotion arrives as JSON text inside a JSON string and is parsed a second time. The nudge
    // version is left out here, so it must stay at 1.0.0 while the force version moves to 1.9.0.
    m_http.release(jsonResponse(R"({"entries":{"version_force_update":"1.9.0",
        "current_promotion":"{\"promotion_id\":\"spring\"}"}})"));
    runTask(std::move(init));
    EXPECT_EQ(cubit.state().versionForceUpdate, u"1.9.0"_s);
    EXPECT_EQ(cubit.state().versionNudgeUpdate, u"1.0.0"_s);
    ASSERT_TRUE(cubit.state().currentPromotion);
    EXPECT_EQ(cubit.state().currentPromotion->promotionId, u"spring"_s);
    EXPECT_EQ(runTask(cubit.result()), cubit.state());
}

TEST_F(RemoteConfigurationCubitTest, NoSecondFetchWithinTheMinimumInterval)
{
    m_entries = {{"version_nudge_update", "1.5.0"}};
    {
        RemoteConfigClient client(m_http, u"http://127.0.0.1:9"_s, m_store, m_clock);
        RemoteConfigurationCubit cubit(client);
        runTask(cubit.init());
    }
    // Still inside the minimum interval. The new client shares no memory with the first one, so
    // both the time of the last fetch and the value 1.5.0 have to come from the store.
    m_clock.advance(std::chrono::minutes(59));
    RemoteConfigClient client(m_http, u"http://127.0.0.1:9"_s, m_store, m_clock);
    RemoteConfigurationCubit cubit(client);
    runTask(cubit.init());
    EXPECT_THAT(m_http.requests(), SizeIs(1));
    EXPECT_EQ(cubit.state().versionNudgeUpdate, u"1.5.0"_s); // kept from the earlier run
}

TEST_F(RemoteConfigurationCubitTest, MalformedKeptValueFallsBackAndStillFetches)
{
    LogCapture log;
    // The number 5 is not a valid promotion id. The damage must stay within its own key:
    // promotions become an empty list while the nudge version beside it is still used.
    remember({{"promotions_repo", "[{\"promotion_id\": 5}]"}, {"version_nudge_update", "1.2.0"}});
    m_http.setHandler({});
    RemoteConfigClient client(m_http, u"http://127.0.0.1:9"_s, m_store, m_clock);
    RemoteConfigurationCubit cubit(client);
    auto init = cubit.init();
    EXPECT_EQ(cubit.state().versionNudgeUpdate, u"1.2.0"_s);
    EXPECT_THAT(cubit.state().promotions, testing::Optional(SizeIs(0)));
    // The request is already out although init() has not finished, so a bad kept value does not
    // hold up the fetch that replaces it.
    EXPECT_THAT(m_http.requests(), SizeIs(1));

    m_http.release(jsonResponse(R"({"entries":{"promotions_repo":"[{\"promotion_id\":\"a\"}]"}})"));
    runTask(std::move(init));
    ASSERT_THAT(cubit.state().promotions, testing::Optional(SizeIs(1)));
    EXPECT_EQ(cubit.state().promotions->front().promotionId, u"a"_s);
    EXPECT_THAT(log.lines(LogLevel::Warning).join(u'\n').toStdString(),
                testing::HasSubstr("promotions_repo"));
}

TEST_F(RemoteConfigurationCubitTest, FailedFetchKeepsWhatWasReadAndLogs)
{
    LogCapture log;
    // The failure ends in the error log and not in an exception from init(), and result() still
    // completes with the defaults.
    m_status = 503;
    RemoteConfigClient client(m_http, u"http://127.0.0.1:9"_s, m_store, m_clock);
    RemoteConfigurationCubit cubit(client);
    runTask(cubit.init());
    EXPECT_EQ(cubit.state().versionForceUpdate, u"1.0.0"_s);
    EXPECT_THAT(log.errors().join(u'\n').toStdString(),
                testing::HasSubstr("Failed to fetch remote config: "));
    EXPECT_EQ(runTask(cubit.result()), cubit.state());
}

TEST(PromotionTest, ReadsFieldsAsTheyArePublished)
{
    // Numbers are accepted as text or as JSON numbers, and text that is no number counts as 0. The
    // flag is true for the text "true" but not for the JSON boolean.
    const struct
    {
        const char *json;
        qint64 discountPercent;
        bool singleUse;
    } cases[] = {
        {R"({"promotion_id":"p","discount_percent":"15"})", 15, false},
        {R"({"promotion_id":"p","discount_percent":15})", 15, false},
        {R"({"promotion_id":"p","discount_percent":"fifteen"})", 0, false},
        {R"({"promotion_id":"p","single_use_only":true})", 0, false},
        {R"({"promotion_id":"p","single_use_only":"true"})", 0, true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto promotion = Promotion::fromJson(Json::parse(c.json));
        ASSERT_TRUE(promotion);
        EXPECT_EQ(promotion->discountPercent, c.discountPercent);
        EXPECT_EQ(promotion->singleUseOnly, c.singleUse);
        EXPECT_EQ(promotion->source, u"remote_config"_s);
    }
}

TEST(PromotionTest, CountdownTabs)
{
    const auto tabs = [](const char *json) {
        // Dereferences without a check, so each JSON passed in needs a promotion_id.
        return Promotion::fromJson(Json::parse(json))->countdownTabs;
    };
    const PromotionTab shop{u"shop"_s};
    const PromotionTab custom{u"custom_dp"_s};
    EXPECT_THAT(tabs(R"({"promotion_id":"p"})"), ElementsAre(custom, shop));
    EXPECT_THAT(tabs(R"({"promotion_id":"p","countdown_tab":"[\"shop\"]"})"), ElementsAre(shop));
    // A plain array works as well as array text. The unknown name "cart" keeps its place as an
    // empty entry and is not dropped.
    EXPECT_THAT(tabs(R"({"promotion_id":"p","countdown_tab":["shop","cart"]})"),
                ElementsAre(shop, std::nullopt));
}

TEST(PromotionTest, ArrayDropsObjectsWithoutIdAndRejectsMalformedText)
{
    EXPECT_THAT(Promotion::fromRemoteConfigArray(u"[{\"promotion_id\":\"a\"},{\"x\":1}]"_s),
                SizeIs(1));
    EXPECT_THAT(Promotion::fromRemoteConfigArray(QString()), SizeIs(0));
    EXPECT_EQ(Promotion::fromRemoteConfig(QString()), std::nullopt);
    // One unreadable field rejects the whole array, unlike a missing id, which costs just that
    // object. The fraction 1.5 throws, whereas the text "fifteen" in the test above is read as 0.
    for (const QString &bad :
         QStringList{u"not json"_s,
                     u"[{\"promotion_id\":\"a\",\"promotion_end_date\":\"soon\"}]"_s,
                     u"[{\"promotion_id\":\"a\",\"discount_percent\":1.5}]"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(Promotion::fromRemoteConfigArray(bad), RemoteConfigFormatError);
    }
}

} // namespace
} // namespace dazz::test
