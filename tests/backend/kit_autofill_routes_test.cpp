// The shop-page reader stand-in over HTTP: its checks and limits, what it reads from shop
// pages written here, and its outcome reports. The test plays the client that fetches.
#include "kit_autofill_routes.h"

#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "account_api.h"
#include "backend_context.h"
#include "backend_fixture.h"

namespace dazz::test {
namespace {

using backend::Json;

// The product is not the first node of the graph, so the reader has to look past the breadcrumb.
// Size, shape, coverage, colours and drill count stand only in the description, the artist only in
// additionalProperty and the shop name only in og:site_name. "18,500" uses a comma for thousands
// and must be read as 18500.
const char *const kJsonLdKit = R"(<!doctype html><html><head>
<meta property="og:site_name" content="Dotty Shop">
<script type="application/ld+json">{"@context":"https://schema.org","@graph":[
 {"@type":"BreadcrumbList"},
 {"@type":"Product","name":"Sunset Bay","image":["/img/sunset.jpg"],
  "description":"Diamond painting kit, 30 x 40 cm, round drills, full drill, 42 colours, 18,500 drills.",
  "additionalProperty":[{"@type":"PropertyValue","name":"Artist","value":"Mia Rose"}],
  "offers":{"@type":"Offer","price":"24.99","priceCurrency":"EUR"}}]}</script>
</head><body><h1>Sunset Bay</h1></body></html>)";

// Has no JSON-LD and no og:site_name, so the product comes from the meta tags and the shop name
// from the host. The size is given in inches only.
const char *const kOpenGraphKit = R"(<html><head>
<meta property="og:type" content="product"><meta property="og:title" content="Forest Owl 5D Diamond Art">
<meta property="og:description" content="Square drills, 12 x 16 in, partial drill">
<meta property="og:image" content="https://cdn.shop.test/owl.png">
<meta property="product:price:amount" content="19.50"><meta property="product:price:currency" content="USD">
</head><body></body></html>)";

// The price appears twice, as content="31.00" and as the text "31,00 €", and both mean 31. The
// image has a bare file name, to be resolved against the folder of the page.
const char *const kMicrodataKit = R"(<html><body>
<div itemscope itemtype="https://schema.org/Product"><h1 itemprop="name">Koi Pond</h1>
<img itemprop="image" src="koi.webp"><p itemprop="description">Diamond painting 50x70cm, 60 colors</p>
<span itemprop="price" content="31.00">31,00 €</span><meta itemprop="priceCurrency" content="EUR"></div>
</body></html>)";

// Size and shape of the variants appear only in their names. The last two share a size and differ
// in shape and price.
const char *const kProductGroup = R"(<html><head><script type="application/ld+json">
{"@type":"ProductGroup","name":"Lighthouse diamond painting","hasVariant":[
 {"@type":"Product","name":"Lighthouse 30x40 cm round","offers":{"price":20,"priceCurrency":"EUR"}},
 {"@type":"Product","name":"Lighthouse 40x50 cm round","offers":{"price":26,"priceCurrency":"EUR"}},
 {"@type":"Product","name":"Lighthouse 40x50 cm square","offers":{"price":27,"priceCurrency":"EUR"}}]}
</script></head><body></body></html>)";

// Names a shop but holds no product data, which is what sets a shop page apart from a kit.
const char *const kHomePage = R"(<html><head><meta property="og:site_name" content="Dotty Shop">
<meta property="og:type" content="website"></head><body>Welcome</body></html>)";

// Complete product data with a price, but no word about diamond painting.
const char *const kMug = R"(<html><head><script type="application/ld+json">
{"@type":"Product","name":"Coffee mug","description":"A white mug, 300 ml",
 "offers":{"price":"9.90","priceCurrency":"EUR"}}</script></head><body></body></html>)";

// Offers nothing to read except the link to another address on the same host.
const char *const kCanonical = R"(<html><head>
<link rel="canonical" href="https://shop.test/products/sunset-bay"></head><body>Loading…</body></html>)";

std::string repeated(const std::string &piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Both parts go in as they are, so a case may leave its tags unclosed or nest them badly on
// purpose.
std::string page(const std::string &head, const std::string &body)
{
    return "<!doctype html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

// The script is not escaped: text containing a closing script tag would end the block early.
std::string jsonLd(const std::string &script)
{
    return R"(<script type="application/ld+json">)" + script + "</script>";
}

class KitAutofillRoutesTest : public testing::Test
{
protected:
    // Fast hashing has to be switched on before the sign-ups, because those hash the passwords.
    // Alice makes the requests by default, while Bob shows what a second account gets.
    KitAutofillRoutesTest()
        : m_api(m_backend)
    {
        useFastPasswordHashing(m_backend);
        m_alice = m_api.signUp("alice@example.com");
        m_bob = m_api.signUp("bob@example.com");
    }

    // An empty token stands for Alice, so this helper cannot send a request without a token; the
    // 401 check calls m_api.post directly for that reason.
    AccountApi::Answer lookUp(const Json &url, const std::string &token = {})
    {
        return m_api.post(
            "/api/kit-autofill",
            token.empty() ? m_alice.idToken : token,
            {{"url", url}, {"source", "link_field"}, {"platform", "windows"}, {"version", "1.0"}});
    }

    // Plays the client that has fetched the planned page and hands it over. Nothing is really
    // fetched: the body is the test's own text, reported with status 200 and with the requested
    // address as the final one. It always acts as Alice, so the look-up must be hers.
    AccountApi::Answer parse(const std::string &lookupId,
                             const std::string &url,
                             const std::string &body,
                             const std::string &type = "text/html; charset=utf-8")
    {
        return m_api.post("/api/kit-autofill/parse",
                          m_alice.idToken,
                          {{"lookupId", lookupId},
                           {"url", url},
                           {"responses",
                            {{{"id", "page"},
                              {"status", 200},
                              {"url", url},
                              {"contentType", type},
                              {"body", body},
                              {"ms", 30}}}}});
    }

    // The result the reader gives for one page at `url`.
    Json
    read(const std::string &url, const std::string &body, const std::string &type = "text/html")
    {
        // Reading takes two calls: the look-up gives the id, and the parse call must carry it.
        // Each read therefore uses one of Alice's look-ups for the day. A page that leads to a
        // second fetch does not answer "done" and fails here, so the test of canonical links calls
        // parse itself.
        const auto plan = lookUp(url);
        EXPECT_EQ(plan.status, 200) << plan.body.dump();
        const auto done = parse(plan.body.value("lookupId", ""), url, body, type);
        EXPECT_EQ(done.status, 200) << done.body.dump();
        EXPECT_EQ(done.body.value("status", ""), "done");
        return done.body.value("result", Json::object());
    }

    BackendFixture m_backend;
    AccountApi m_api;
    AccountApi::Account m_alice;
    AccountApi::Account m_bob;
};

TEST_F(KitAutofillRoutesTest, ChecksTheLookUpAndPlansTheOnePage)
{
    // The body also lacks the other fields, yet the answer is 401: the token is checked before the
    // content.
    EXPECT_EQ(m_api.post("/api/kit-autofill", "", {{"url", "https://shop.test/k"}}).status, 401);

    // An empty message means that the wording is left open; the status is still checked, and the
    // message must not be "not_a_link".
    const struct
    {
        Json body;
        std::string message;
    } refused[] = {
        {{{"url", "https://shop.test/k"},
          {"source", "link_field"},
          {"platform", "windows"},
          {"version", "1"},
          {"extra", 1}},
         "UNKNOWN_KEY"},
        {{{"url", 5}, {"source", "link_field"}, {"platform", "windows"}, {"version", "1"}}, ""},
        {{{"url", "https://shop.test/k"},
          {"source", "camera"},
          {"platform", "windows"},
          {"version", "1"}},
         "INVALID_SOURCE"},
    };

    for (const auto &c : refused) {
        SCOPED_TRACE(c.body.dump());
        const auto answer = m_api.post("/api/kit-autofill", m_alice.idToken, c.body);
        EXPECT_EQ(answer.status, 400);
        // "not_a_link" is kept for text that holds no usable address, so a malformed request must
        // be reported in another way.
        EXPECT_NE(answer.errorMessage(), "not_a_link");
        if (!c.message.empty()) {
            EXPECT_EQ(answer.errorMessage(), c.message);
        }
    }
    // These are all strings in a well-formed request, so they get as far as the link check. Plain
    // words and empty text hold no address; the others name loopback, private or local hosts,
    // which are refused even though the addresses are well formed.
    for (const char *text : {"sunset bay",
                             "https://127.0.0.1/kit",
                             "https://localhost/kit",
                             "https://10.0.0.1/kit",
                             "https://printer.local/kit",
                             "https://db.internal/kit",
                             ""}) {
        SCOPED_TRACE(text);
        const auto answer = lookUp(text);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.errorMessage(), "not_a_link");
    }

    // The address is picked out of the text around it: "see" and "(round)" must not end up in the
    // planned url.
    const auto plan = lookUp("see https://shop.test/kit/1 (round)");
    ASSERT_EQ(plan.status, 200) << plan.body.dump();
    EXPECT_EQ(plan.body["status"], "fetch");
    EXPECT_EQ(plan.body["url"], "https://shop.test/kit/1");
    ASSERT_EQ(plan.body["plan"].size(), 1U);
    EXPECT_EQ(plan.body["plan"][0]["url"], "https://shop.test/kit/1");
    // 2 MiB, or 2,097,152 bytes, told to the client as the most it should fetch for the page.
    EXPECT_EQ(plan.body["plan"][0]["maxBytes"], 2 * 1024 * 1024);

    backend::setKitAutofillShopLoopback(m_backend.context(), true);
    EXPECT_EQ(lookUp("https://127.0.0.1:8443/kit").status, 200);
}

TEST_F(KitAutofillRoutesTest, StopsAtTheDailyLimitOfTheAccount)
{
    // With a limit of 2, look-ups a and b pass and c gets 429. None of them is parsed, so it is
    // the look-up itself that counts. Bob's request for the same address passes because the count
    // is kept per account.
    backend::setKitAutofillDailyLimit(m_backend.context(), 2);
    EXPECT_EQ(lookUp("https://shop.test/a").status, 200);
    EXPECT_EQ(lookUp("https://shop.test/b").status, 200);
    EXPECT_EQ(lookUp("https://shop.test/c").status, 429);
    EXPECT_EQ(lookUp("https://shop.test/c", m_bob.idToken).status, 200);
}

TEST_F(KitAutofillRoutesTest, ReadsAJsonLdKitWithBothUnitsAndAnAbsoluteCover)
{
    const Json result = read("https://shop.test/kit/sunset", kJsonLdKit);
    EXPECT_EQ(result["kind"], "kit");
    EXPECT_EQ(result["shopName"], "Dotty Shop");
    const Json &fields = result["fields"];
    EXPECT_EQ(fields["name"], "Sunset Bay");
    EXPECT_EQ(fields["artist"], "Mia Rose");
    EXPECT_EQ(fields["shop"], "Dotty Shop");
    EXPECT_EQ(fields["link"], "https://shop.test/kit/sunset");
    // The page gives centimetres and the inches are computed at 2.54 cm each, rounded to one
    // decimal: 30 / 2.54 = 11.81 becomes 11.8, and 40 / 2.54 = 15.75 becomes 15.7, as the
    // unrounded value is 15.748.
    EXPECT_EQ(fields["size"],
              (Json{{"cm", {{"width", 30.0}, {"height", 40.0}}},
                    {"in", {{"width", 11.8}, {"height", 15.7}}}}));
    EXPECT_EQ(fields["shape"], "round");
    EXPECT_EQ(fields["coverage"], "full");
    EXPECT_EQ(fields["colors"], 42);
    EXPECT_EQ(fields["drills"], 18500);
    EXPECT_EQ(fields["price"], (Json{{"amount", 24.99}, {"currency", "EUR"}}));
    // The page has "/img/sunset.jpg"; the leading slash resolves it from the root of the host, not
    // from /kit/.
    EXPECT_EQ(fields["coverUrl"], "https://shop.test/img/sunset.jpg");
}

TEST_F(KitAutofillRoutesTest, FallsBackToOpenGraphThenMicrodata)
{
    const Json owl = read("https://www.owls.test/p/owl", kOpenGraphKit);
    EXPECT_EQ(owl["kind"], "kit");
    EXPECT_EQ(owl["shopName"], "owls.test");
    EXPECT_EQ(owl["fields"]["name"], "Forest Owl 5D Diamond Art");
    EXPECT_EQ(owl["fields"]["shape"], "square");
    EXPECT_EQ(owl["fields"]["coverage"], "partial");
    EXPECT_EQ(owl["fields"]["size"]["in"], (Json{{"width", 12.0}, {"height", 16.0}}));
    // Converted the other way: 12 * 2.54 = 30.48 becomes 30.5, and 16 * 2.54 = 40.64 becomes 40.6.
    EXPECT_EQ(owl["fields"]["size"]["cm"], (Json{{"width", 30.5}, {"height", 40.6}}));
    EXPECT_EQ(owl["fields"]["price"], (Json{{"amount", 19.5}, {"currency", "USD"}}));
    EXPECT_EQ(owl["fields"]["coverUrl"], "https://cdn.shop.test/owl.png");

    // Also shows that XHTML is accepted as a page type, beside text/html.
    const Json koi = read("https://shop.test/koi/page", kMicrodataKit, "application/xhtml+xml");
    EXPECT_EQ(koi["kind"], "kit");
    EXPECT_EQ(koi["fields"]["name"], "Koi Pond");
    EXPECT_EQ(koi["fields"]["colors"], 60);
    EXPECT_EQ(koi["fields"]["size"]["cm"], (Json{{"width", 50.0}, {"height", 70.0}}));
    EXPECT_EQ(koi["fields"]["price"], (Json{{"amount", 31.0}, {"currency", "EUR"}}));
    // "koi.webp" has no leading slash, so it replaces the last part of /koi/page and stays below
    // /koi/.
    EXPECT_EQ(koi["fields"]["coverUrl"], "https://shop.test/koi/koi.webp");
}

TEST_F(KitAutofillRoutesTest, TellsKitsVersionsShopPagesAndOtherPagesApart)
{
    const Json group = read("https://shop.test/lighthouse", kProductGroup);
    EXPECT_EQ(group["kind"], "kit");
    // The versions keep the order of the page, which the indexes below rely on: 1 is the round
    // 40x50 and 2 the square one.
    ASSERT_EQ(group["versions"].size(), 3U);
    EXPECT_EQ(group["versions"][2]["title"], "Lighthouse 40x50 cm square");
    EXPECT_EQ(group["versions"][2]["fields"]["shape"], "square");
    EXPECT_EQ(group["versions"][1]["fields"]["size"]["cm"],
              (Json{{"width", 40.0}, {"height", 50.0}}));
    EXPECT_EQ(group["versions"][1]["fields"]["price"], (Json{{"amount", 26}, {"currency", "EUR"}}));

    const Json home = read("https://shop.test/", kHomePage);
    EXPECT_EQ(home["kind"], "shop_page");
    EXPECT_EQ(home["shopName"], "Dotty Shop");
    // The link is filled in even when no product was found, so the user's address is kept whatever
    // the page turns out to be.
    EXPECT_EQ(home["fields"]["link"], "https://shop.test/");

    const Json mug = read("https://shop.test/mug", kMug);
    EXPECT_EQ(mug["kind"], "not_a_kit");
    EXPECT_EQ(mug["fields"]["name"], "Coffee mug");

    // The body contains "Diamond painting", yet the result is "unread": the content type decides
    // before any words are looked at.
    const Json pdf =
        read("https://shop.test/kit.pdf", "%PDF-1.7 Diamond painting", "application/pdf");
    EXPECT_EQ(pdf["kind"], "unread");
    EXPECT_EQ(pdf["fields"]["link"], "https://shop.test/kit.pdf");
}

// Each of these killed the backend or held a worker for minutes; now each is answered and
// /health answers the whole time.
TEST_F(KitAutofillRoutesTest, HostilePagesAreAnsweredAndTheServerStaysUp)
{
    // The same product stands in the head of most cases below, both those that end as "kit" and
    // those that end as "not_a_kit". The difference between them therefore comes from the size or
    // depth of the body alone.
    const std::string kitWords = "Diamond painting kit 30 x 40 cm, round drills";
    const std::string product =
        jsonLd(R"({"@type":"Product","name":"Sunset Bay","description":")" + kitWords + R"("})");
    // The attribute names differ, from a0 to a99999, so the parser cannot drop them as duplicates
    // of one another.
    std::string wideTag = "<div";
    for (int i = 0; i < 100000; ++i)
        wideTag += " a" + std::to_string(i) + "=1";
    wideTag += ">";

    struct Case
    {
        const char *name;
        std::string html;
        const char *kind;
    };

    // The price 1e400 lies beyond the largest double, about 1.8e308. The whole JSON-LD block is
    // then lost, not just the price, and what remains is a page with no product. The last three
    // cases guard the other side: tightening the limits too far would turn ordinary shop pages
    // into "not_a_kit".
    const std::vector<Case> cases{
        {"100,000 nested divs", page(product, repeated("<div>", 100000)), "not_a_kit"},
        {"100,000 nested divs written as empty",
         page(product, repeated("<div/>", 100000)),
         "not_a_kit"},
        {"400,000 spans", page(product, repeated("<span>x</span>", 400000)), "not_a_kit"},
        {"60,000 nested tables", page(product, repeated("<table><tr><td>", 60000)), "not_a_kit"},
        {"50,000 nested itemscopes",
         page({},
              repeated(R"(<div itemscope itemtype="https://schema.org/Product" itemprop="name">)",
                       50000)),
         "not_a_kit"},
        {"100,000 attributes on one tag", page(product, wideTag), "not_a_kit"},
        // refused by the JSON reader: the page reads as one without product data
        {"JSON-LD 60,000 deep",
         page(jsonLd(std::string(60000, '[') + std::string(60000, ']')), "<p>hello</p>"),
         "unread"},
        {"JSON-LD 300,000 deep inside a product",
         page(jsonLd(R"({"@type":"Product","name":"x","a":)" + std::string(300000, '[')
                     + std::string(300000, ']') + "}"),
              "<p>hello</p>"),
         "unread"},
        {"JSON-LD with an overflowing price",
         page(jsonLd(R"({"@type":"Product","name":"x","offers":{"price":1e400}})"), "<p>hi</p>"),
         "unread"},
        // within the budget: the kit is still read
        {"a kit under 300 nested divs and 40 nested tables",
         page(product,
              repeated("<div>", 300) + repeated("<table><tr><td>", 40) + "text"
                  + repeated("</td></tr></table>", 40) + repeated("</div>", 300)),
         "kit"},
        {"a kit with 500 inline icons",
         page(product, repeated(R"(<svg viewBox="0 0 1 1"><path d="M0 0"/></svg>)", 500)),
         "kit"},
        {"a kit beside 10,000 list items", page(product, repeated("<li>item", 10000)), "kit"},
    };

    // Shared between the test and the watcher thread, hence atomic.
    std::atomic<bool> done = false;
    std::atomic<int> healthFailures = 0;
    std::atomic<int> healthAnswers = 0;
    // Asks for /health about every 50 ms while the pages are being read, with a client of its own
    // so that it does not wait for the posts. The 5 second timeout turns a blocked server into a
    // counted failure instead of a longer wait.
    std::thread watcher([&] {
        httplib::Client client("127.0.0.1", m_backend.port());
        client.set_read_timeout(5);
        while (!done) {
            const auto health = client.Get("/health");
            if (health && health->status == 200)
                ++healthAnswers;
            else
                ++healthFailures;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Raised so that one look-up per case stays within the daily limit. The function lives in the
    // backend namespace and is found without a prefix through the type of its first argument.
    setKitAutofillDailyLimit(m_backend.context(), 1000);
    // Use only EXPECT between here and the join. An ASSERT would leave the function while the
    // thread is still joinable, and its destructor would then end the whole test program.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = read("https://shop.test/kit", c.html);
        EXPECT_EQ(result.value("kind", ""), c.kind);
        EXPECT_EQ(result["fields"].value("link", ""), "https://shop.test/kit");
    }
    // Must be set before the join, since the watcher loops until it sees it.
    done = true;
    watcher.join();
    EXPECT_EQ(healthFailures, 0);
    // Without this, a watcher that never got an answer counted would pass, as no failures would
    // have been counted either.
    EXPECT_GT(healthAnswers, 0);
}

// Fixes the order in which a price is chosen for the group as a whole: its own offer, then what
// the page states in OpenGraph or microdata, then the variants' offers. The price 24.90 belongs to
// the variant that is both first and cheapest.
TEST_F(KitAutofillRoutesTest, AGroupOfVersionsCostsWhatItsPageOffers)
{
    // variants from 24.90; the page itself shows the version it was opened on
    const auto groupPage =
        [](const std::string &groupOffer, const std::string &head, const std::string &body) {
            return R"(<html><head>)" + head + R"(<script type="application/ld+json">
{"@type":"ProductGroup","name":"Harbour diamond painting 40x50 cm",)"
                   + groupOffer + R"("hasVariant":[
 {"@type":"Product","name":"Harbour 30x40 cm","offers":{"price":"24.90","priceCurrency":"EUR"}},
 {"@type":"Product","name":"Harbour 40x50 cm","offers":{"price":"29.90","priceCurrency":"EUR"}}]}
</script></head><body>)"
                   + body + "</body></html>";
        };
    const std::string openGraph = R"(<meta property="og:type" content="product">
<meta property="product:price:amount" content="29.90">
<meta property="product:price:currency" content="EUR">)";
    // The content attribute holds "29,90" with a decimal comma, which must be read as 29.90 and
    // not as 2990.
    const std::string microdata = R"(<div itemscope itemtype="https://schema.org/Product">
<div itemprop="offers" itemscope itemtype="https://schema.org/Offer"><span itemprop="price"
content="29,90">29,90 €</span><meta itemprop="priceCurrency" content="EUR"></div></div>)";

    const struct
    {
        const char *name;
        std::string html;
        double amount;
    } cases[] = {
        {"OpenGraph offer", groupPage("", openGraph, ""), 29.90},
        {"OpenGraph amount without a currency",
         groupPage("", R"(<meta property="og:price:amount" content="29.90">)", ""),
         29.90},
        {"microdata offer", groupPage("", "", microdata), 29.90},
        {"the group's own offer first",
         groupPage(R"("offers":{"price":"27.50","priceCurrency":"EUR"},)", openGraph, ""),
         27.50},
        {"no offer but the variants'", groupPage("", "", ""), 24.90},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = read("https://shop.test/harbour", c.html);
        EXPECT_EQ(result["kind"], "kit");
        // EUR is expected in each case, including the one whose meta tag gives an amount without a
        // currency; there it can only come from the variants' offers.
        EXPECT_EQ(result["fields"]["price"], (Json{{"amount", c.amount}, {"currency", "EUR"}}));
        ASSERT_EQ(result["versions"].size(), 2U);
        // The price found for the page must not overwrite those of the versions: the first stays
        // at 24.90 even when the group shows 29.90 or 27.50.
        EXPECT_EQ(result["versions"][0]["fields"]["price"]["amount"], 24.90);
    }
}

TEST_F(KitAutofillRoutesTest, FollowsTheCanonicalLinkOnceOnTheSameSite)
{
    const auto plan = lookUp("https://shop.test/p?id=7");
    const std::string id = plan.body.value("lookupId", "");
    // The page holds no product but links to another address on the same host, so the answer is a
    // second plan instead of a result. The look-up stays open under the same id.
    const auto second = parse(id, "https://shop.test/p?id=7", kCanonical);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.body["status"], "fetch");
    EXPECT_EQ(second.body["plan"][0]["url"], "https://shop.test/products/sunset-bay");
    // The same page is sent again under the same id. Its canonical link has been used by now, so
    // the look-up ends as "unread"; following it each time would let a page that keeps pointing
    // elsewhere go on for ever.
    const auto done = parse(id, "https://shop.test/p?id=7", kCanonical);
    EXPECT_EQ(done.body["status"], "done");
    EXPECT_EQ(done.body["result"]["kind"], "unread");
}

TEST_F(KitAutofillRoutesTest, TakesOneOutcomePerLookUp)
{
    // The look-up is never parsed in this test, yet its outcome is accepted: reporting does not
    // depend on a finished read.
    const std::string id = lookUp("https://shop.test/kit").body.value("lookupId", "");
    const Json outcome = {{"result", "saved"},
                          {"fields", {{{"field", "name"}, {"how", "changed"}, {"final", "Mine"}}}},
                          {"version", nullptr}};
    const std::string path = "/api/kit-autofill/" + id + "/outcome";
    // Bob gets the same 404 as for an id that does not exist, so the answer does not tell him that
    // the look-up is there. The order of these calls matters: this refusal and the 400 after it
    // must not use up the single outcome, which Alice can still report with 200. Only her repeat
    // gets 409.
    EXPECT_EQ(m_api.post(path, m_bob.idToken, outcome).status, 404);
    EXPECT_EQ(m_api
                  .post(path,
                        m_alice.idToken,
                        {{"result", "kept"}, {"fields", Json::array()}, {"version", nullptr}})
                  .status,
              400);
    EXPECT_EQ(m_api.post(path, m_alice.idToken, outcome).status, 200);
    EXPECT_EQ(m_api.post(path, m_alice.idToken, outcome).status, 409);
    // An unknown id gives 404 on both routes that take one, the outcome report and the parse call.
    EXPECT_EQ(m_api.post("/api/kit-autofill/nope/outcome", m_alice.idToken, outcome).status, 404);
    EXPECT_EQ(parse("nope", "https://shop.test/kit", "<html></html>").status, 404);
}

} // namespace
} // namespace dazz::test
