// The shop page fetcher against a TLS shop on 127.0.0.1: what it sends, how much it reads,
// how it ends, and which addresses it refuses to reach.
#include "services/kit_autofill/kit_autofill_fetcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>

#include "fake_clock.h"
#include "log_capture.h"
#include "run_task.h"
#include "services/kit_autofill/shop_address_policy.h"
#include "shop_server.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {
namespace {

// Admits what `admit` says yes to, at the address its host names (shop.test: 127.0.0.1);
// asks the real policy about everything else. Keeps every address it was asked about.
class ShopPolicy final : public ShopAddressPolicy
{
public:
    // Holds a predicate rather than a fixed list, so the decision is made afresh each time the
    // policy is asked. The fixture's predicate reads the shop's port at that moment.
    explicit ShopPolicy(std::function<bool(const QUrl &)> admit)
        : m_admit(std::move(admit))
    {}

    // The URL is taken by value because this is a coroutine: its copy lives in the coroutine frame
    // and stays valid while the real policy is awaited.
    QCoro::Task<std::optional<QHostAddress>> admittedAddress(QUrl url) const override
    {
        // Recorded before any decision, so refused addresses show up in asked() too.
        m_asked.append(url);
        if (m_admit(url)) {
            // The name shop.test is mapped to loopback by hand. Any other admitted host must be an
            // address literal, since QHostAddress parses literals and does no look-up.
            co_return url.host() == u"shop.test"_s ? QHostAddress(QHostAddress::LocalHost)
                                                   : QHostAddress(url.host());
        }
        // A no from the predicate is not a refusal yet; the real policy has the last word. That is
        // how one fetch can start at the test shop and have its redirect judged by the public
        // rule.
        co_return co_await m_public.admittedAddress(url);
    }

    const QList<QUrl> &asked() const { return m_asked; }

private:
    std::function<bool(const QUrl &)> m_admit;
    PublicShopAddressPolicy m_public;
    // Mutable because admittedAddress() is const in the interface, yet has to record each call.
    mutable QList<QUrl> m_asked;
};

// Runs the event loop until `done` holds or a bound passes; the bound only guards a hang.
bool waitUntil(const std::function<bool()> &done)
{
    // Measured in real time, not on the fake clock, so the bound still works while a test holds
    // m_clock still.
    QElapsedTimer bound;
    bound.start();
    // The condition is tested first, so one that already holds returns without running any events.
    while (!done() && bound.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Each test gets its own shop, clock, policy and log. The shop's request list grows over a whole
// test, so tests that fetch several times compare counts before and after, or expect an empty
// list.
class KitAutofillFetcherTest : public testing::Test
{
protected:
    // Builds a new fetcher per call, while the policy and clock are shared by the whole test. It
    // returns only once the fetch has finished, so a test that must move the clock midway needs
    // its own fetcher.
    KitAutofillFetched fetch(KitAutofillFetch page)
    {
        KitAutofillFetcher fetcher(m_policy, m_clock);
        return test::runTask(fetcher.fetch(std::move(page)));
    }

    // A page that is fetched without rendering, with a limit of 512,000 bytes and no extra
    // headers. Tests take this and change just the field they are about.
    KitAutofillFetch planned(const QByteArray &path) const
    {
        return KitAutofillFetch{u"p1"_s, m_shop.url(path).toString(), false, 512'000, {}};
    }

    test::ShopServer m_shop;
    test::FakeClock m_clock;
    // Host, port and path must all fit. A redirect to another port, to localhost or below /private
    // gets a no here and falls through to the public policy.
    ShopPolicy m_policy{[this](const QUrl &url) {
        return (url.host() == u"127.0.0.1"_s || url.host() == u"shop.test"_s)
               && url.port() == m_shop.port() && !url.path().startsWith(u"/private"_s);
    }};
    test::LogCapture m_log;
};

TEST_F(KitAutofillFetcherTest, PagesItMayNotFetchAreUnsupportedAndNeverRequested)
{
    // The route exists and would answer 200, so a request sent by mistake would give a page and
    // not an error that looks like a refusal.
    m_shop.route("/kit", {200, {}, "<html></html>"});
    KitAutofillFetch rendered = planned("/kit");
    rendered.render = true;
    KitAutofillFetch plain = planned("/kit");
    // Same host, port and path as the good page; only the scheme differs, so the refusal can come
    // from nothing else.
    plain.url = u"http://127.0.0.1:%1/kit"_s.arg(m_shop.port());
    KitAutofillFetch unparsable = planned("/kit");
    // A space in the host makes QUrl treat the address as invalid.
    unparsable.url = u"https://exa mple.com/%%"_s;
    for (const KitAutofillFetch &page : {rendered, plain, unparsable}) {
        SCOPED_TRACE(page.url.toStdString());
        const KitAutofillFetched got = fetch(page);
        // The whole result is compared: apart from the id and the error each field stays empty,
        // the status and the time taken included.
        EXPECT_EQ(got, (KitAutofillFetched{u"p1"_s, {}, u"unsupported"_s, {}, {}, {}, {}}));
    }
    EXPECT_TRUE(m_shop.requests().isEmpty());
}

TEST_F(KitAutofillFetcherTest, ReadsABodyUpToTheLimitAndNoFurther)
{
    // The limit itself is still allowed: 512,000 bytes are read whole, and one byte more fails.
    const struct
    {
        qsizetype size;
        bool whole;
    } cases[] = {{512'000, true}, {512'001, false}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        m_shop.route("/big", {200, {{"Content-Type", "text/html"}}, QByteArray(c.size, 'a')});
        const KitAutofillFetched got = fetch(planned("/big"));
        // An oversized page keeps the status it answered with, so too_big can be told apart from a
        // page that gave no answer.
        EXPECT_EQ(got.status, 200);
        ASSERT_TRUE(got.ms);
        if (c.whole) {
            EXPECT_EQ(got.error, std::nullopt);
            ASSERT_TRUE(got.body);
            EXPECT_EQ(got.body->size(), c.size);
            EXPECT_EQ(got.contentType, u"text/html"_s);
        } else {
            // Over the limit nothing is cut to size: the body is dropped altogether, and so is the
            // final address.
            EXPECT_EQ(got.error, u"too_big"_s);
            EXPECT_EQ(got.body, std::nullopt);
            EXPECT_EQ(got.url, std::nullopt);
        }
    }
}

TEST_F(KitAutofillFetcherTest, FollowsARedirectWithExactlyThePlannedSafeHeaders)
{
    // The Location is relative, so it has to be resolved against the address just fetched, keeping
    // host and port.
    m_shop.route("/old", {302, {{"Location", "/new"}}, {}});
    m_shop.route("/new", {200, {{"Content-Type", "text/html; charset=utf-8"}}, "<p>kit</p>"});
    KitAutofillFetch page = planned("/old");
    // Of these seven only the first two may go out. The lower-case "cookie" shows that names are
    // matched whatever their case, and X-Split holds a line break in its value, which must drop
    // the whole header rather than send its first part.
    page.headers = {{u"Accept-Language"_s, u"de-DE"_s},
                    {u"X-Shop"_s, u"one"_s},
                    {u"Authorization"_s, u"Bearer stolen"_s},
                    {u"cookie"_s, u"session=1"_s},
                    {u"Proxy-Authorization"_s, u"x"_s},
                    {u"Host"_s, u"intranet"_s},
                    {u"X-Split"_s, u"a\r\nX-Injected: 1"_s}};

    const KitAutofillFetched got = fetch(page);

    EXPECT_EQ(got.status, 200);
    // The address reported is the one that gave the page, not the one planned.
    EXPECT_EQ(got.url, m_shop.url("/new").toString());
    EXPECT_EQ(got.body, u"<p>kit</p>"_s);
    EXPECT_EQ(got.contentType, u"text/html; charset=utf-8"_s);
    ASSERT_EQ(m_shop.requests().size(), 2);
    // Both hops are checked, because the headers have to be filtered and set again for the
    // redirected request.
    for (const test::ShopServer::Seen &seen : m_shop.requests()) {
        SCOPED_TRACE(seen.path.toStdString());
        EXPECT_EQ(seen.header("accept-language"), "de-DE");
        EXPECT_EQ(seen.header("x-shop"), "one");
        // Host comes from the URL, port included, and not from the planned "intranet".
        EXPECT_EQ(seen.header("host"), "127.0.0.1:" + QByteArray::number(m_shop.port()));
        for (const char *absent :
             {"authorization", "cookie", "proxy-authorization", "x-split", "x-injected"}) {
            EXPECT_TRUE(seen.header(absent).isEmpty()) << absent;
        }
    }
}

// The name is looked up once per hop, by the check, and the connection goes to the address
// it gave: shop.test is known to no resolver, so any look-up of the fetcher's own would fail.
TEST_F(KitAutofillFetcherTest, ConnectsToTheAddressTheCheckGaveForEachHop)
{
    // The redirect has a body of its own, so a fetcher that gathered bytes over all hops would
    // return "moved" in front of the page.
    m_shop.route("/old", {302, {{"Location", "/new"}}, "moved"});
    m_shop.route("/new", {200, {}, "<p>kit</p>"});
    const QString shop = u"https://shop.test:%1"_s.arg(m_shop.port());
    KitAutofillFetch page = planned("/old");
    page.url = shop + u"/old"_s;

    const KitAutofillFetched got = fetch(page);

    EXPECT_EQ(got.error, std::nullopt);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, u"<p>kit</p>"_s) << "the redirect's own body is not kept";
    EXPECT_EQ(got.url, shop + u"/new"_s);
    // Exactly one question per hop, in order. Asking twice for the same hop would add an entry and
    // fail here.
    EXPECT_EQ(m_policy.asked(), (QList<QUrl>{QUrl(shop + u"/old"_s), QUrl(shop + u"/new"_s)}));
    ASSERT_EQ(m_shop.requests().size(), 2);
    for (const test::ShopServer::Seen &seen : m_shop.requests())
        EXPECT_EQ(seen.header("host"), "shop.test:" + QByteArray::number(m_shop.port()));
}

TEST_F(KitAutofillFetcherTest, RedirectsAreCheckedHopByHopAndEndAfterFive)
{
    // The first two targets name no port, so the fixture's predicate turns them down and the
    // public policy refuses them, one for localhost and one for plain http. The loop stays on the
    // shop and is admitted at each hop.
    m_shop.route("/away", {301, {{"Location", "https://localhost/admin"}}, {}});
    m_shop.route("/plain", {302, {{"Location", "http://shop.test/kit"}}, {}});
    m_shop.route("/loop", {307, {{"Location", "/loop"}}, {}});

    const struct
    {
        // Counts requests that reached the shop. A refused target leaves 1, the redirect itself;
        // the loop makes the first request plus five followed redirects, 1 + 5 = 6.
        const char *path;
        qsizetype requests;
    } cases[] = {{"/away", 1}, {"/plain", 1}, {"/loop", 6}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const qsizetype before = m_shop.requests().size();
        const KitAutofillFetched got = fetch(planned(c.path));
        // Once a first request has gone out, a refused hop ends as "network"; "unsupported" is
        // kept for pages whose own address is refused.
        EXPECT_EQ(got.error, u"network"_s);
        EXPECT_EQ(got.body, std::nullopt);
        EXPECT_EQ(m_shop.requests().size() - before, c.requests);
    }
}

TEST_F(KitAutofillFetcherTest, APageInAnotherCharsetComesBackWithReplacementCharacters)
{
    // The declared charset is not used for decoding: the text is read as UTF-8, where the bytes f6
    // and df are each invalid and become one U+FFFD. The literal is split before the "e" because a
    // hex escape would otherwise swallow it as a further digit.
    m_shop.route("/latin",
                 {200,
                  {{"Content-Type", "text/html; charset=ISO-8859-1"}},
                  "Gr\xf6\xdf"
                  "e"});
    const KitAutofillFetched got = fetch(planned("/latin"));
    EXPECT_EQ(got.error, std::nullopt);
    EXPECT_EQ(got.body, u"Gr\ufffd\ufffde"_s);
}

TEST_F(KitAutofillFetcherTest, ABodyThatNeverEndsTimesOutAtFifteenSeconds)
{
    m_shop.route("/slow", {200, {}, "<html>", true});
    // Made here instead of through fetch(), which would block until the end and leave no chance to
    // move the clock.
    KitAutofillFetcher fetcher(m_policy, m_clock);
    std::optional<KitAutofillFetched> got;
    // The coroutine captures nothing and refers to its arguments, so the fetcher and the result
    // must outlive the task; both are declared before it.
    auto running = [](KitAutofillFetcher &f,
                      KitAutofillFetch page,
                      std::optional<KitAutofillFetched> &into) -> QCoro::Task<> {
        into = co_await f.fetch(std::move(page));
    };
    auto task = running(fetcher, planned("/slow"), got);
    // The clock is moved only after the shop has seen the request, so the deadline strikes while
    // the body is being read and not before anything was sent.
    ASSERT_TRUE(waitUntil([this] { return m_shop.wasAsked("/slow"); }));
    QCoreApplication::processEvents();
    // One second short of the limit: the fetch must still be running.
    m_clock.advance(14s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(got);
    // 14 + 2 = 16 seconds, past the deadline of 15.
    m_clock.advance(2s);
    ASSERT_TRUE(waitUntil([&got] { return got.has_value(); }));
    EXPECT_EQ(got->error, u"timeout"_s);
    // A timeout reports no status, unlike too_big, which keeps it.
    EXPECT_EQ(got->status, std::nullopt);
    EXPECT_EQ(got->body, std::nullopt);
    EXPECT_EQ(got->ms, 15'000); // the deadline fires at its own time on the fake clock
}

TEST_F(KitAutofillFetcherTest, ThePublicPolicyStopsLocalAddressesBeforeAnythingIsSent)
{
    m_shop.route("/kit", {200, {}, "<html></html>"});
    m_shop.route("/hop", {302, {{"Location", "/private/admin"}}, {}});
    m_shop.route("/private/admin", {200, {}, "secret"});
    const PublicShopAddressPolicy policy;
    KitAutofillFetcher strict(policy, m_clock);
    // Once as an address literal and once as a name that has to be recognised or looked up; both
    // are refused.
    for (const QString &host : {u"127.0.0.1"_s, u"localhost"_s}) {
        SCOPED_TRACE(host.toStdString());
        KitAutofillFetch page = planned("/kit");
        page.url = u"https://%1:%2/kit"_s.arg(host).arg(m_shop.port());
        const KitAutofillFetched got = test::runTask(strict.fetch(page));
        EXPECT_EQ(got.error, u"unsupported"_s);
    }
    EXPECT_TRUE(m_shop.requests().isEmpty());

    // the first hop is the test's shop; the redirect is judged by the public rule
    m_log.clear();
    const KitAutofillFetched redirected = fetch(planned("/hop"));
    EXPECT_EQ(redirected.error, u"network"_s);
    EXPECT_EQ(redirected.body, std::nullopt);
    EXPECT_FALSE(m_shop.wasAsked("/private/admin"));
    // The log was cleared just before, so the one warning belongs to the redirect and not to the
    // two refusals above.
    ASSERT_EQ(m_log.lines(LogLevel::Warning).size(), 1);
    EXPECT_THAT(m_log.lines(LogLevel::Warning)[0].toStdString(),
                testing::StartsWith("Kit autofill could not fetch 127.0.0.1: "));
}

TEST(ShopAddressPolicyTest, LooksUpTheSameNameManyTimesOver)
{
    // the look-up's awaiter once broke the heap after a handful of calls in the optimised build
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        const QHostInfo info = test::runTask(lookUpHost(u"localhost"_s));
        ASSERT_EQ(info.error(), QHostInfo::NoError);
        // An assertion, not an expectation, because constFirst() on an empty list is undefined.
        ASSERT_FALSE(info.addresses().isEmpty());
        EXPECT_TRUE(info.addresses().constFirst().isLoopback());
    }
}

TEST(ShopAddressPolicyTest, AdmitsOnlyPublicNamesAndAddresses)
{
    // Judged from the URL alone, with no look-up. It takes https and a name with a public-looking
    // ending; address literals, single labels such as "intranet" and the endings .local and
    // .internal are refused.
    const struct
    {
        const char *url;
        bool admitted;
    } names[] = {
        {"https://shop.example.de/kit/1", true},
        {"http://shop.example.de/kit", false},
        {"https://10.0.0.1/kit", false},
        {"https://127.0.0.1/kit", false},
        {"https://[::1]/kit", false},
        {"https://localhost/kit", false},
        {"https://printer.local/", false},
        {"https://db.internal/", false},
        {"https://intranet/", false},
        {"ftp://shop.example.de/", false},
    };

    for (const auto &c : names) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isPublicShopName(QUrl(QString::fromLatin1(c.url))), c.admitted);
    }

    const struct
    {
        const char *address;
        bool isPublic;
    } addresses[] = {
        {"127.0.0.1", false},
        {"10.0.0.1", false},
        {"172.16.5.4", false},
        {"192.168.1.1", false},
        {"169.254.1.1", false},
        {"100.64.0.1", false},
        {"0.0.0.0", false},
        {"224.0.0.1", false},
        {"192.88.99.1", false},
        {"2002:c058:6301::1", false}, // 192.88.99.1 inside 6to4
        {"192.88.98.255", true},
        {"192.88.100.0", true},
        {"::1", false},
        {"fe80::1", false},
        {"fc00::1", false},
        {"::ffff:10.0.0.1", false},
        {"::", false},
        {"::127.0.0.1", false},
        {"::8.8.8.8", false},
        {"2002:7f00:1::1", false},
        {"2002:c0a8:101::1", false},
        {"2002:a00:1::1", false},
        {"2002:808:808::1", true},
        {"64:ff9b::a00:1", false},
        {"64:ff9b:1::1", false},
        {"64:ff9b:1:ffff::1", false},
        {"2001:0:4136:e378:8000:63bf:3fff:fdd2", false},
        {"fec0::1", false},
        {"feff::1", false},
        {"8.8.8.8", true},
        {"93.184.216.34", true},
        {"2606:4700::1111", true},
        {"172.32.0.1", true},
    };

    for (const auto &c : addresses) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isPublicAddress(QHostAddress(QString::fromLatin1(c.address))), c.isPublic);
    }
}

TEST_F(KitAutofillFetcherTest, ACoverIsSavedWithItsExtensionUnlessOverTwentyMebibytes)
{
    m_shop.route("/img/kit.webp", {200, {}, "RIFFpicture"});
    m_shop.route("/img/kit", {200, {}, "jpeg bytes"});
    // One byte over the limit: 20 × 1024 × 1024 + 1 = 20,971,521.
    m_shop.route("/img/huge.png", {200, {}, QByteArray(20 * 1024 * 1024 + 1, 'x')});
    m_shop.route("/img/gone.png", {404, {}, "not here"});
    QTemporaryDir folder;
    KitAutofillFetcher fetcher(m_policy, m_clock);

    const auto saved =
        test::runTask(fetcher.downloadCover(m_shop.url("/img/kit.webp").toString(), folder.path()));
    ASSERT_TRUE(saved);
    // Only the start and the ending of the name are fixed; what lies between is left open.
    EXPECT_TRUE(QFileInfo(*saved).fileName().startsWith(u"kit_link_cover_"_s));
    EXPECT_TRUE(saved->endsWith(u".webp"_s));
    QFile file(*saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are stored as they came. They are no real picture, so the download does not depend
    // on being able to decode them.
    EXPECT_EQ(file.readAll(), "RIFFpicture");

    const auto plain =
        test::runTask(fetcher.downloadCover(m_shop.url("/img/kit").toString(), folder.path()));
    ASSERT_TRUE(plain);
    // Without an extension in the path the file is named .jpg.
    EXPECT_TRUE(plain->endsWith(u".jpg"_s));

    for (const QByteArray &path : {QByteArray("/img/huge.png"), QByteArray("/img/gone.png")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(test::runTask(fetcher.downloadCover(m_shop.url(path).toString(), folder.path())),
                  std::nullopt);
    }
    // Two files for four downloads: the oversized and the missing picture leave nothing behind,
    // not even a partial file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST(CoverExtensionTest, KeepsShortExtensionsAndFallsBackToJpg)
{
    // The extension is lower-cased, a query is ignored, an ending as long as "photos" falls back
    // to .jpg, and a dot in a folder name does not count.
    const struct
    {
        const char *url;
        const char *extension;
    } cases[] = {
        {"https://s.de/a/kit.JPEG", ".jpeg"},
        {"https://s.de/a/kit.webp?w=2", ".webp"},
        {"https://s.de/a/kit", ".jpg"},
        {"https://s.de/a/kit.photos", ".jpg"},
        {"https://s.de/a.b/kit", ".jpg"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(coverExtension(QUrl(QString::fromLatin1(c.url))),
                  QString::fromLatin1(c.extension));
    }
}

} // namespace
} // namespace dazz
