// The kit autofill client: what it sends, how it reads an answer and how every failure ends
// as one of four kinds.
#include "services/kit_autofill/kit_autofill_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "utils/http_client.h"

// the tables name only the fields a case sets; the rest stay absent
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace Qt::StringLiterals;
using testing::HasSubstr;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// The status and body are all a case sets; the other two members of the response stay empty, and
// so does the body when it is left out, as in the 503 case.
HttpResponse autofillAnswer(int status, const QByteArray &body = {})
{
    return HttpResponse{status, {}, body, {}};
}

// Wraps a result in the smallest finished answer the tests need. Json is the ordered variant, so
// the keys are dumped in the order written here.
Json done(const Json &result)
{
    return {
        {"lookupId", "L1"}, {"url", "https://shop.de/kit"}, {"status", "done"}, {"result", result}};
}

class KitAutofillApiTest : public testing::Test
{
protected:
    // Builds a new client for each call. The token callback captures the fixture and reads m_token
    // only when it runs, so a test can reset the token beforehand. The client is a temporary in
    // the callers, so the task has to be run to its end within the same full expression, which is
    // why api() sits inside the runTask call.
    KitAutofillApi api()
    {
        return KitAutofillApi(
            m_http,
            m_clock,
            u"https://backend.test"_s,
            [this]() -> QCoro::Task<std::optional<QString>> {
                co_return std::optional<QString>(m_token);
            },
            []() -> QCoro::Task<QString> { co_return u"1.9.1+125"_s; });
    }

    // Runs one look-up against a scripted answer and folds both endings into one variant: a
    // returned answer, or the kind taken from a KitAutofillException. Any other exception type
    // escapes and fails the test, so a case passes only if the client has already turned its error
    // into one of the kinds.
    std::variant<KitAutofillAnswer, KitAutofillFailure> lookUpAnswering(int status, QByteArray body)
    {
        // Status and body are captured by value, as the handler stays installed in m_http after
        // this function has returned.
        m_http.setHandler(
            [status, body](const HttpRequest &) { return autofillAnswer(status, body); });
        try {
            return test::runTask(
                api().lookUp(u"see https://shop.de/kit"_s, KitAutofillSource::Shortcut));
        } catch (const KitAutofillException &e) {
            return e.failure();
        }
    }

    // Sends the given JSON through the whole look-up as the "result" of a finished answer and
    // returns what was read from it.
    KitAutofillResult result(const Json &json)
    {
        const auto got = lookUpAnswering(200, QByteArray::fromStdString(done(json).dump()));
        // An ASSERT macro returns without a value and so can't be used in a function that returns
        // one. The check is therefore an EXPECT, followed by an early return of an empty result so
        // that std::get doesn't throw.
        EXPECT_TRUE(std::holds_alternative<KitAutofillAnswer>(got)) << json.dump();
        if (!std::holds_alternative<KitAutofillAnswer>(got))
            return {};
        return std::get<KitAutofillDone>(std::get<KitAutofillAnswer>(got)).result;
    }

    // Puts the JSON under "fields" of a result of kind "kit", so a table row needs to spell out
    // only the fields it is about.
    KitAutofillFields fields(const Json &json)
    {
        return result({{"kind", "kit"}, {"fields", json}}).fields;
    }

    test::ScriptedHttpClient m_http;
    test::FakeClock m_clock;
    // Appears in the expected header as "Bearer tok"; an empty optional stands for no signed-in
    // user.
    std::optional<QString> m_token = u"tok"_s;
    test::LogCapture m_log;
};

TEST_F(KitAutofillApiTest, SendsLookUpParseAndOutcomeWithTheTokenAndOrderedBodies)
{
    // One handler serves all three calls. The 200 lets each of them finish without throwing, so
    // the test can look at the requests alone.
    m_http.setHandler([](const HttpRequest &) {
        return autofillAnswer(200, QByteArray::fromStdString(done({{"kind", "kit"}}).dump()));
    });
    test::runTask(api().lookUp(u"shop.de/kit"_s, KitAutofillSource::KitLinkField));
    // The slash in the id matters: in the parse body it stays "a/b", while in the outcome path
    // below "a/b c" has to become "a%2Fb%20c", or the slash would split the id into two path
    // segments.
    const KitAutofillPlan plan{u"a/b"_s, u"https://shop.de/kit"_s, {}};
    // The first page was fetched and has no error; the second has an error and no status. In the
    // expected body the missing status is written as null, while the other absent members are left
    // out altogether.
    const QList<KitAutofillFetched> pages{
        {u"p1"_s, 200, {}, u"https://shop.de/kit"_s, u"text/html"_s, u"<p>"_s, 12},
        {u"p2"_s, {}, u"unsupported"_s, {}, {}, {}, {}}};
    test::runTask(api().parse(plan, pages));
    test::runTask(api().reportOutcome(u"a/b c"_s,
                                      {{KitAutofillField::Name, u"changed"_s, u"Sunset"_s},
                                       {KitAutofillField::Price, u"kept"_s, {}}},
                                      KitAutofillOutcomeResult::Undone,
                                      1));

    const auto &sent = m_http.requests();
    // An ASSERT, since the loop below indexes three requests and would read past the end if fewer
    // had been sent.
    ASSERT_EQ(sent.size(), 3);

    // Bodies are compared as text, so key order and spacing count as well as the values. A changed
    // price without a final value shows that "final" is omitted rather than sent as null.
    const struct
    {
        const char *url;
        const char *body;
    } expected[] = {
        {"https://backend.test/api/kit-autofill",
         R"({"url":"shop.de/kit","source":"kit_link_field","platform":"windows","version":"1.9.1+125"})"},
        {"https://backend.test/api/kit-autofill/parse",
         R"({"lookupId":"a/b","url":"https://shop.de/kit","responses":[{"id":"p1","status":200,)"
         R"("url":"https://shop.de/kit","contentType":"text/html","body":"<p>","ms":12},)"
         R"({"id":"p2","status":null,"error":"unsupported"}]})"},
        {"https://backend.test/api/kit-autofill/a%2Fb%20c/outcome",
         R"({"result":"undone","fields":[{"field":"name","how":"changed","final":"Sunset"},)"
         R"({"field":"price","how":"kept"}],"version":1})"},
    };

    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].url);
        EXPECT_EQ(sent[i].method, HttpMethod::Post);
        // Fully encoded, because the default form of QUrl::toString decodes some escapes, such as
        // %20 to a space, and would hide how the id was escaped.
        EXPECT_EQ(sent[i].url.toString(QUrl::FullyEncoded).toStdString(), expected[i].url);
        EXPECT_EQ(sent[i].body.toStdString(), expected[i].body);
        EXPECT_EQ(
            sent[i].headers,
            (HttpHeaders{{"authorization", "Bearer tok"}, {"content-type", "application/json"}}));
        EXPECT_EQ(sent[i].timeout, KitAutofillApi::kCallTimeout);
    }
}

TEST_F(KitAutofillApiTest, WithoutASignedInUserNothingIsSent)
{
    m_token.reset();
    // The body "{}" would end as Server even if it were read, so this line alone doesn't show that
    // the call stopped early; the empty request list at the end does.
    EXPECT_EQ(std::get<KitAutofillFailure>(lookUpAnswering(200, "{}")), KitAutofillFailure::Server);
    // Unlike the look-up, an outcome without a token ends quietly: an exception here would fail
    // the test.
    test::runTask(api().reportOutcome(u"L1"_s, {}, KitAutofillOutcomeResult::Saved, {}));
    EXPECT_TRUE(m_http.requests().empty());
}

TEST_F(KitAutofillApiTest, EveryFailureEndsAsOneKind)
{
    // A 400 becomes NotALink only when its JSON error says so; the same word as plain text under a
    // 404 is Server. The 200 rows each break one part of the answer: the JSON itself, its top
    // level, the status, a plan entry, the type of lookupId, the type of result, or a missing url.
    const struct
    {
        int status;
        QByteArray body;
        KitAutofillFailure failure;
    } cases[] = {
        {400, R"({"error":"not_a_link"})", KitAutofillFailure::NotALink},
        {400, R"({"error":"bad_request"})", KitAutofillFailure::Server},
        {429, "{}", KitAutofillFailure::Limit},
        {500, "{}", KitAutofillFailure::Server},
        {404, "not_a_link", KitAutofillFailure::Server},
        {200, "not json", KitAutofillFailure::Server},
        {200, "[1]", KitAutofillFailure::Server},
        {200, R"({"url":"https://s.de","status":"later"})", KitAutofillFailure::Server},
        {200, R"({"url":"https://s.de","status":"fetch","plan":[1]})", KitAutofillFailure::Server},
        {200,
         R"({"url":"https://s.de","status":"fetch","plan":[{"id":1,"url":"x"}]})",
         KitAutofillFailure::Server},
        {200,
         R"({"lookupId":5,"url":"https://s.de","status":"done","result":{}})",
         KitAutofillFailure::Server},
        {200, R"({"url":"https://s.de","status":"done","result":[]})", KitAutofillFailure::Server},
        {200, R"({"status":"done","result":{}})", KitAutofillFailure::Server},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body.toStdString());
        const auto got = lookUpAnswering(c.status, c.body);
        ASSERT_TRUE(std::holds_alternative<KitAutofillFailure>(got));
        EXPECT_EQ(std::get<KitAutofillFailure>(got), c.failure);
    }
    EXPECT_EQ(KitAutofillException(KitAutofillFailure::NotALink).toString(),
              u"KitAutofillException(notALink)"_s);
}

TEST_F(KitAutofillApiTest, NoAnswerIsOfflineAndAnyOtherErrorIsServer)
{
    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        throw NetworkError(u"refused"_s, QNetworkReply::ConnectionRefusedError);
    });
    // The inner catch checks the kind and then rethrows, so that EXPECT_THROW still sees the
    // exception. Without the rethrow the outer check would fail.
    EXPECT_THROW(
        {
            try {
                test::runTask(api().lookUp(u"https://s.de/k"_s, KitAutofillSource::LinkField));
            } catch (const KitAutofillException &e) {
                EXPECT_EQ(e.failure(), KitAutofillFailure::Offline);
                throw;
            }
        },
        KitAutofillException);

    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        throw std::runtime_error("odd");
    });
    try {
        test::runTask(api().lookUp(u"https://s.de/k"_s, KitAutofillSource::LinkField));
        // Reached only if the look-up returns normally; without it, a call that didn't throw would
        // pass unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const KitAutofillException &e) {
        EXPECT_EQ(e.failure(), KitAutofillFailure::Server);
    }
    // The log covers both halves of the test, so a count of one also shows that the refused
    // connection was not logged as an error.
    ASSERT_EQ(m_log.errors().size(), 1);
    EXPECT_THAT(m_log.errors()[0].toStdString(), HasSubstr("Kit autofill failed: "));
}

// Neither a bad status nor a network error may leave reportOutcome as an exception; each leaves
// one warning, in the order of the calls.
TEST_F(KitAutofillApiTest, AnOutcomeThatFailsOnlyLogs)
{
    m_http.setHandler([](const HttpRequest &) { return autofillAnswer(503); });
    test::runTask(api().reportOutcome(u"L1"_s, {}, KitAutofillOutcomeResult::Closed, {}));
    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        throw NetworkError(u"reset"_s, QNetworkReply::RemoteHostClosedError);
    });
    test::runTask(api().reportOutcome(u"L1"_s, {}, KitAutofillOutcomeResult::Closed, {}));
    const QStringList warnings = m_log.lines(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0], u"Kit autofill outcome answered 503"_s);
    EXPECT_THAT(warnings[1].toStdString(), HasSubstr("Kit autofill outcome was not sent: "));
}

TEST_F(KitAutofillApiTest, ReadsAPlanWithItsLenientParts)
{
    // The second entry holds the odd values: "true" as a string doesn't count as true, 1000.9 is
    // cut to 1000, and headers whose value is a number or null are dropped while the text one
    // stays. A maxBytes that is missing or null reads as 512000. A null lookupId is accepted here,
    // whereas a number fails the whole answer.
    const Json plan = {
        {"lookupId", nullptr},
        {"url", "https://shop.de/kit"},
        {"status", "fetch"},
        {"plan",
         {{{"id", "p1"}, {"url", "https://shop.de/kit"}},
          {{"id", "p2"},
           {"url", "https://shop.de/b"},
           {"render", "true"},
           {"maxBytes", 1000.9},
           {"headers", {{"accept", "text/html"}, {"x-n", 5}, {"x-null", nullptr}}}},
          {{"id", "p3"}, {"url", "https://shop.de/c"}, {"render", true}, {"maxBytes", nullptr}}}}};
    const auto got = lookUpAnswering(200, QByteArray::fromStdString(plan.dump()));
    ASSERT_TRUE(std::holds_alternative<KitAutofillAnswer>(got));
    const auto &read = std::get<KitAutofillPlan>(std::get<KitAutofillAnswer>(got));
    EXPECT_EQ(read.lookupId, std::nullopt);
    EXPECT_EQ(read.fetches,
              (QList<KitAutofillFetch>{
                  {u"p1"_s, u"https://shop.de/kit"_s, false, 512'000, {}},
                  {u"p2"_s, u"https://shop.de/b"_s, false, 1000, {{u"accept"_s, u"text/html"_s}}},
                  {u"p3"_s, u"https://shop.de/c"_s, true, 512'000, {}}}));
}

TEST_F(KitAutofillApiTest, ReadsTheResultKindShopAndVersions)
{
    // A kind that is unknown or null reads as Unread instead of failing the look-up.
    const struct
    {
        Json kind;
        KitAutofillResultKind read;
    } kinds[] = {
        {"kit", KitAutofillResultKind::Kit},
        {"shop_page", KitAutofillResultKind::ShopPage},
        {"not_a_kit", KitAutofillResultKind::NotAKit},
        {"unread", KitAutofillResultKind::Unread},
        {"product", KitAutofillResultKind::Unread},
        {nullptr, KitAutofillResultKind::Unread},
    };

    for (const auto &c : kinds) {
        SCOPED_TRACE(c.kind.dump());
        EXPECT_EQ(result({{"kind", c.kind}}).kind, c.read);
    }
    EXPECT_EQ(result({{"shopName", ""}}).shopName, std::nullopt);
    // Only an empty shop name counts as absent. A single space is kept, as this value isn't
    // trimmed, unlike the name field.
    EXPECT_EQ(result({{"shopName", " "}}).shopName, u" "_s);
    // Of the three entries, the bare 7 is skipped because it isn't an object, while the one with a
    // numeric title stays, with an empty title and no fields.
    const KitAutofillResult versions =
        result({{"kind", "kit"},
                {"versions",
                 {{{"title", "30x40"}, {"fields", {{"shape", "square"}}}}, 7, {{"title", 3}}}}});
    EXPECT_EQ(versions.versions,
              (QList<KitAutofillVersion>{{u"30x40"_s, {.shape = KitAutofillShape::Square}},
                                         {QString(), {}}}));
}

TEST_F(KitAutofillApiTest, ReadsEachFieldOnItsOwnAndDropsWhatDoesNotQualify)
{
    // Sizes need both units, each with a numeric width and height: centimetres alone, or a height
    // of "40" as text, drop the size entirely. Counts are rounded, so 0.4 gives 0 and 12000.6
    // gives 12001; a negative number or a string is dropped. A price is dropped when its amount is
    // 0 or its currency is "eur" or "EURO", and a cover link when it is plain http.
    const struct
    {
        Json json;
        KitAutofillFields read;
    } cases[] = {
        {{{"name", "  Sunset  "}, {"artist", "   "}, {"shop", 3}}, {.name = u"Sunset"_s}},
        {{{"size",
           {{"cm", {{"width", 30}, {"height", 40.5}}},
            {"in", {{"width", 11.8}, {"height", 15.9}}}}}},
         {.cm = KitAutofillSize{30, 40.5}, .in = KitAutofillSize{11.8, 15.9}}},
        {{{"size", {{"cm", {{"width", 30}, {"height", 40}}}}}}, {}},
        {{{"size",
           {{"cm", {{"width", 30}, {"height", "40"}}}, {"in", {{"width", 1}, {"height", 1}}}}}},
         {}},
        {{{"shape", "round"}, {"coverage", "partial"}},
         {.shape = KitAutofillShape::Round, .coverage = KitAutofillCoverage::Partial}},
        {{{"shape", "Round"}, {"coverage", "half"}}, {}},
        {{{"colors", 0.4}, {"drills", 12000.6}}, {.colors = 0, .drills = 12001}},
        {{{"colors", -3}, {"drills", "12000"}}, {}},
        {{{"price", {{"amount", 24.99}, {"currency", "EUR"}}}},
         {.amount = 24.99, .currency = u"EUR"_s}},
        {{{"price", {{"amount", 24.99}, {"currency", "eur"}}}}, {}},
        {{{"price", {{"amount", 0}, {"currency", "EUR"}}}}, {}},
        {{{"price", {{"amount", 5}, {"currency", "EURO"}}}}, {}},
        {{{"coverUrl", "  https://cdn.shop.de/k.jpg "}},
         {.coverUrl = u"https://cdn.shop.de/k.jpg"_s}},
        {{{"coverUrl", "http://cdn.shop.de/k.jpg"}}, {}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.json.dump());
        // Compares the whole struct, so a row also fails if a field it doesn't name gets a value.
        EXPECT_EQ(fields(c.json), c.read);
    }
}

} // namespace
} // namespace dazz
