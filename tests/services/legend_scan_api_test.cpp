// The legend scan client: what it sends, how it reads an answer and how every failure ends
// as one of four kinds.
#include "services/legend_scan_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "fake_clock.h"
#include "log_capture.h"
#include "repos/auth_client.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/backend_call_failure.h"
#include "services/photos/photo_encoder.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

// The body may be left out where only the status matters, as in the outcome calls.
HttpResponse answer(int status, const QByteArray &body = {})
{
    return HttpResponse{status, {}, body, {}};
}

// Encodes a real picture, since the client drops bytes that are not a readable PNG. The buffer
// writes straight into the byte array, so that holds the finished file once the save returns.
QByteArray tinyPng()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the client against a scripted HTTP client, a clock moved by hand and a captured log, so no
// test touches the network or waits in real time. The token members are read when a call asks for
// a token; tests therefore set them before they call.
class LegendScanApiTest : public testing::Test
{
protected:
    LegendScanApi api()
    {
        // The plus sign in the version is there on purpose: left bare in a query it could be read
        // as a space, so it has to arrive as %2B.
        return LegendScanApi(
            m_http,
            m_clock,
            u"https://backend.test"_s,
            [this]() -> QCoro::Task<std::optional<QString>> {
                if (m_tokenError)
                    throw AuthException(u"network-request-failed"_s);
                // a copy: co_return of a member would move it out of the fixture
                co_return std::optional<QString>(m_token);
            },
            []() -> QCoro::Task<QString> { co_return u"1.9.1+125"_s; });
    }

    // The answer read from `body`, or the failure it ends in.
    std::variant<LegendScanAnswer, LegendScanFailure> scanAnswering(int status, QByteArray body)
    {
        // The handler holds copies of the status and body because it stays set in the HTTP client
        // after this method returns.
        m_http.setHandler([status, body](const HttpRequest &) { return answer(status, body); });
        try {
            return test::runTask(api().scan("jpeg", u"kit-1"_s, LegendScanSource::Drop));
        } catch (const LegendScanException &e) {
            return e.failure();
        }
    }

    // A failed expectation does not end the test, so an empty answer stands in for a missing one
    // and the caller can go on without std::get throwing.
    LegendScanAnswer read(const Json &body)
    {
        auto result = scanAnswering(200, QByteArray::fromStdString(body.dump()));
        EXPECT_TRUE(std::holds_alternative<LegendScanAnswer>(result)) << body.dump();
        return std::holds_alternative<LegendScanAnswer>(result) ? std::get<LegendScanAnswer>(result)
                                                                : LegendScanAnswer{};
    }

    LegendRow oneRow(const Json &row)
    {
        // Json::array makes a list of exactly one row; plain braces could be taken for an object
        // or a copy of the row.
        const auto scanned = read({{"status", "ok"}, {"rows", Json::array({row})}});
        EXPECT_EQ(scanned.rows.size(), 1);
        // value(0) gives an empty row when the list has none, where indexing would be out of
        // range.
        return scanned.rows.value(0);
    }

    test::ScriptedHttpClient m_http;
    test::FakeClock m_clock;
    std::optional<QString> m_token = u"tok"_s;
    bool m_tokenError = false;
    test::LogCapture m_log;
};

TEST_F(LegendScanApiTest, SendsTheJpegWithTwoHeadersAndTheQueryInOrder)
{
    // The query is compared as encoded text, which fixes both the order of its keys and their
    // escapes: a space becomes %20, a slash %2F and ä its two UTF-8 bytes. An empty project id
    // still sends its key.
    const struct
    {
        QString projectId;
        LegendScanSource source;
        QByteArray query;
    } cases[] = {
        {u"kit 1/ä"_s,
         LegendScanSource::Paste,
         "projectId=kit%201%2F%C3%A4&source=paste&platform=windows&version=1.9.1%2B125"},
        {QString(),
         LegendScanSource::File,
         "projectId=&source=file&platform=windows&version=1.9.1%2B125"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        m_http.setHandler([](const HttpRequest &) { return answer(200, R"({"status":"ok"})"); });
        test::runTask(api().scan("JPEG", c.projectId, c.source));
        // Requests pile up across the cases, so the last one belongs to this case.
        const HttpRequest &sent = m_http.requests().back();
        EXPECT_EQ(sent.method, HttpMethod::Post);
        EXPECT_EQ(sent.url.path(), u"/api/legend-scan"_s);
        EXPECT_EQ(sent.url.query(QUrl::FullyEncoded).toLatin1(), c.query);
        EXPECT_EQ(sent.body, "JPEG");
        EXPECT_EQ(sent.headers,
                  (HttpHeaders{{"authorization", "Bearer tok"}, {"content-type", "image/jpeg"}}));
    }
}

TEST_F(LegendScanApiTest, EachFailureEndsAsOneKind)
{
    // Three statuses blame the picture and 429 the limit, and these stay out of the log.
    // Everything else but 200 is a server failure with one warning, even 201.
    const struct
    {
        const char *name;
        int status;
        LegendScanFailure failure;
        const char *warning;
    } cases[] = {
        {"400", 400, LegendScanFailure::BadImage, nullptr},
        {"413", 413, LegendScanFailure::BadImage, nullptr},
        {"415", 415, LegendScanFailure::BadImage, nullptr},
        {"429", 429, LegendScanFailure::Limit, nullptr},
        {"500", 500, LegendScanFailure::Server, "Legend scan answered 500"},
        {"401", 401, LegendScanFailure::Server, "Legend scan answered 401"},
        {"201", 201, LegendScanFailure::Server, "Legend scan answered 201"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case keeps the lines of earlier cases out of the check.
        const test::LogCapture log;
        // The body is a valid answer each time, so the failure can come only from the status.
        const auto result = scanAnswering(c.status, R"({"status":"ok"})");
        ASSERT_TRUE(std::holds_alternative<LegendScanFailure>(result));
        EXPECT_EQ(std::get<LegendScanFailure>(result), c.failure);
        if (c.warning)
            EXPECT_THAT(log.lines(LogLevel::Warning), ElementsAre(QString::fromUtf8(c.warning)));
        else
            EXPECT_THAT(log.all(), IsEmpty());
    }
}

TEST_F(LegendScanApiTest, NoTokenSendsNothingAndFailsAsServer)
{
    m_token.reset();
    // std::get throws if the scan gave an answer after all, which also fails the test. A missing
    // token is an expected state and leaves no log line, unlike a token call that throws.
    EXPECT_EQ(std::get<LegendScanFailure>(scanAnswering(200, "{}")), LegendScanFailure::Server);
    EXPECT_THAT(m_http.requests(), IsEmpty());
    EXPECT_THAT(m_log.all(), IsEmpty());
}

TEST_F(LegendScanApiTest, TokenErrorIsServerAndLogged)
{
    m_tokenError = true;
    EXPECT_EQ(std::get<LegendScanFailure>(scanAnswering(200, "{}")), LegendScanFailure::Server);
    ASSERT_EQ(m_log.errors().size(), 1);
    EXPECT_THAT(m_log.errors()[0].toStdString(), HasSubstr("Legend scan failed: "));
}

TEST_F(LegendScanApiTest, NoAnswerIsOffline)
{
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void.
    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        throw NetworkError(u"refused"_s, QNetworkReply::ConnectionRefusedError);
    });
    // The inner handler checks the kind of failure and throws again, so the outer check still
    // fails if nothing was thrown at all.
    EXPECT_THROW(
        {
            try {
                test::runTask(api().scan("j", u"k"_s, LegendScanSource::File));
            } catch (const LegendScanException &e) {
                EXPECT_EQ(e.failure(), LegendScanFailure::Offline);
                throw;
            }
        },
        LegendScanException);

    // no answer within the total deadline
    m_http.setHandler({});
    // The scan has to start before the clock moves, or its deadline would be counted from the
    // later time. With the handler cleared no answer comes, so only the deadline can end it.
    auto scan = api().scan("j", u"k"_s, LegendScanSource::File);
    m_clock.advance(LegendScanApi::kScanTimeout);
    try {
        test::runTask(std::move(scan));
        // Reached only if the scan returns normally; without this line the test would pass with no
        // exception.
        ADD_FAILURE() << "the scan ended without the deadline";
    } catch (const LegendScanException &e) {
        EXPECT_EQ(e.failure(), LegendScanFailure::Offline);
        EXPECT_EQ(e.toString(), u"LegendScanException: offline"_s);
    }
    EXPECT_THAT(m_log.all(), IsEmpty());
}

TEST_F(LegendScanApiTest, UnreadableAnswersFailWholeAsServer)
{
    // One bad row or one field of the wrong type rejects the whole answer, so a scan never yields
    // only some of its rows. Each case must log exactly one error, with a common start and its own
    // reason.
    const struct
    {
        const char *body;
        const char *error;
    } cases[] = {
        {R"({"status":"done"})", "Unknown status done"},
        {R"({})", "Unknown status null"},
        {R"([1])", "not an object"},
        {R"({"status":"ok","rows":[{"code":"310"},7]})", "a row is not an object"},
        {R"({"status":"ok","rows":{}})", "\"rows\" is not a list"},
        {R"({"status":"ok","scanId":5})", "\"scanId\" is not text"},
        {R"({"status":"ok","rows":[{"code":310}]})", "\"code\" is not text"},
        {R"({"status":"ok","rows":[{"candidates":"310"}]})", "\"candidates\" is not a list"},
        {"not json", "legend scan answer"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const test::LogCapture log;
        EXPECT_EQ(std::get<LegendScanFailure>(scanAnswering(200, c.body)),
                  LegendScanFailure::Server);
        // Stops the test before the first error is read from a list that might be empty.
        ASSERT_EQ(log.errors().size(), 1);
        EXPECT_THAT(log.errors()[0].toStdString(),
                    testing::AllOf(HasSubstr("Legend scan answer could not be read: "),
                                   HasSubstr(c.error)));
    }
}

TEST_F(LegendScanApiTest, ReadsTheAnswer)
{
    // The status alone makes a complete answer: the scan id stays unset and the rows empty.
    const auto only = read({{"status", "ok"}});
    EXPECT_EQ(only.status, LegendScanStatus::Ok);
    EXPECT_FALSE(only.scanId);
    EXPECT_THAT(only.rows, IsEmpty());

    // A null list of rows is accepted, while an object in its place fails the answer.
    const auto full = read({{"status", "too_small"}, {"scanId", "s1"}, {"rows", nullptr}});
    EXPECT_EQ(full.status, LegendScanStatus::TooSmall);
    EXPECT_EQ(full.scanId, u"s1"_s);
}

TEST_F(LegendScanApiTest, ReadsRowFields)
{
    // marks
    EXPECT_EQ(oneRow({{"mark", "sideways"}}).mark, LegendRowMark::Check);
    // A mark that is unknown or not even text falls back to Check, so the row waits for the user
    // and the answer is still read. An absent or null mark means the row is not in doubt.
    EXPECT_EQ(oneRow({{"mark", 3}}).mark, LegendRowMark::Check);
    EXPECT_EQ(oneRow({{"mark", "not_read"}}).mark, LegendRowMark::NotRead);
    EXPECT_FALSE(oneRow({{"code", "310"}}).mark);
    EXPECT_FALSE(oneRow({{"mark", nullptr}}).mark);

    // candidates keep only texts, in order
    EXPECT_THAT(oneRow({{"candidates", {"311", 5, nullptr, "312"}}}).candidates,
                ElementsAre(u"311"_s, u"312"_s));

    // boxes: four numbers, integers and decimals, kept within the picture
    const struct
    {
        // The numbers are left, top, right and bottom as fractions of the picture. Values outside
        // 0 to 1 are pulled to the edge, so -0.5 and 1.5 become 0 and 1; a list of three, a text
        // among the numbers or a plain string gives an empty box.
        Json box;
        QRectF expected;
    } boxes[] = {
        {Json::array({0, 0.25, 1, 0.5}), QRectF(QPointF(0, 0.25), QPointF(1, 0.5))},
        {Json::array({0.1, 0.2, 0.3}), QRectF()},
        {Json::array({0.1, 0.2, 0.3, "x"}), QRectF()},
        {Json("0 0 1 1"), QRectF()},
        {Json::array({-0.5, 0.2, 1.5, 0.3}), QRectF(QPointF(0, 0.2), QPointF(1, 0.3))},
    };

    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box.dump());
        EXPECT_EQ(oneRow({{"box", b.box}}).box, b.expected);
    }
}

TEST_F(LegendScanApiTest, ReadsSymbols)
{
    const std::string png = tinyPng().toBase64().toStdString();
    // Fills the picture with near-random colours because PNG would shrink an even one far below
    // the size limit.
    QImage big(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x)
            big.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y) % 256, (x ^ y) % 256));
    }
    QByteArray bigPng;
    QBuffer buffer(&bigPng);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    // Makes sure the picture really is over the limit; otherwise the "too large" case would test
    // nothing.
    ASSERT_GT(bigPng.size(), LegendSymbol::kMaxPictureBytes);
    QByteArray gif = "GIF89a";

    // The mark key must be present, and null there means the symbol was read with certainty;
    // without the key the whole symbol is dropped. A bad picture costs only the picture: the
    // character beside it is kept. An empty character counts as unset.
    const struct
    {
        const char *name;
        Json symbol;
        std::optional<LegendSymbol> expected;
    } cases[] = {
        {"no mark key", {{"char", "A"}}, std::nullopt},
        {"not an object", Json("A"), std::nullopt},
        {"sure", {{"char", "A"}, {"mark", nullptr}}, LegendSymbol{u"A"_s, {}, {}, {}}},
        {"odd mark",
         {{"char", ""}, {"outline", "M 1 1"}, {"mark", "x"}},
         LegendSymbol{{}, u"M 1 1"_s, {}, LegendSymbolMark::Check}},
        {"picture",
         {{"mark", "not_read"}, {"picture", png}},
         LegendSymbol{{}, {}, tinyPng(), LegendSymbolMark::NotRead}},
        {"not base64",
         {{"char", "A"}, {"mark", nullptr}, {"picture", "%%%"}},
         LegendSymbol{u"A"_s, {}, {}, {}}},
        {"empty picture",
         {{"char", "A"}, {"mark", nullptr}, {"picture", ""}},
         LegendSymbol{u"A"_s, {}, {}, {}}},
        {"too large",
         {{"char", "A"}, {"mark", nullptr}, {"picture", bigPng.toBase64().toStdString()}},
         LegendSymbol{u"A"_s, {}, {}, {}}},
        {"not a picture",
         {{"char", "A"}, {"mark", nullptr}, {"picture", "aGVsbG8="}},
         LegendSymbol{u"A"_s, {}, {}, {}}},
        {"another format",
         {{"char", "A"}, {"mark", nullptr}, {"picture", gif.toBase64().toStdString()}},
         LegendSymbol{u"A"_s, {}, {}, {}}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(oneRow({{"code", "1"}, {"symbol", c.symbol}}).symbol, c.expected);
    }
}

TEST_F(LegendScanApiTest, ReportsTheOutcomeToOneEncodedSegment)
{
    m_http.setHandler([](const HttpRequest &) { return answer(200); });
    // The scan id contains a slash and a space to show that it is encoded as one path segment; a
    // bare slash would split it in two and change the address.
    test::runTask(api().reportOutcome(
        u"a/b c"_s,
        LegendOutcomeResult::Closed,
        {{0, std::nullopt, LegendOutcomeHow::InKit}, {2, u"X12"_s, LegendOutcomeHow::Custom}}));
    ASSERT_EQ(m_http.requests().size(), 1);
    const HttpRequest &sent = m_http.requests()[0];
    EXPECT_EQ(sent.url.toString(QUrl::FullyEncoded),
              u"https://backend.test/api/legend-scan/a%2Fb%20c/outcome"_s);
    EXPECT_EQ(sent.headers,
              (HttpHeaders{{"authorization", "Bearer tok"}, {"content-type", "application/json"}}));
    // Compared as exact text, so the key order is fixed too. A row with no final code sends null
    // and does not leave the key out.
    EXPECT_EQ(sent.body,
              R"({"result":"closed","rows":[{"index":0,"final":null,"how":"in_kit"},)"
              R"({"index":2,"final":"X12","how":"custom"}]})");
    // The time limit also travels with the request itself.
    EXPECT_EQ(sent.timeout, LegendScanApi::kOutcomeTimeout);
}

TEST_F(LegendScanApiTest, OutcomeNeverFails)
{
    // signed out meanwhile: nothing sent, nothing logged
    m_token.reset();
    // Each call in this test would throw out of runTask if the report failed, so simply getting
    // past it is part of the check.
    test::runTask(api().reportOutcome(u"s"_s, LegendOutcomeResult::Added, {}));
    EXPECT_THAT(m_http.requests(), IsEmpty());
    EXPECT_THAT(m_log.all(), IsEmpty());

    m_token = u"tok"_s;
    m_http.setHandler([](const HttpRequest &) { return answer(409); });
    test::runTask(api().reportOutcome(u"s"_s, LegendOutcomeResult::Added, {}));
    EXPECT_THAT(m_log.lines(LogLevel::Warning), ElementsAre(u"Legend scan outcome answered 409"_s));

    m_http.setHandler({});
    // As with the scan, the report starts first and the clock then passes its deadline.
    auto late = api().reportOutcome(u"s"_s, LegendOutcomeResult::Added, {});
    m_clock.advance(LegendScanApi::kOutcomeTimeout);
    test::runTask(std::move(late));
    // The log is shared by the whole test, so the 409 warning is still the first line and the late
    // report adds the second.
    ASSERT_EQ(m_log.lines(LogLevel::Warning).size(), 2);
    EXPECT_THAT(m_log.lines(LogLevel::Warning)[1].toStdString(),
                HasSubstr("Legend scan outcome was not sent: "));
}

// Equality and hash must agree, as Qt's hash containers require; an unset final code makes a
// different row.
TEST(LegendOutcomeRowTest, IsAValueWithATextForm)
{
    const LegendOutcomeRow row{3, u"X12"_s, LegendOutcomeHow::Typed};
    EXPECT_EQ(row, (LegendOutcomeRow{3, u"X12"_s, LegendOutcomeHow::Typed}));
    EXPECT_NE(row, (LegendOutcomeRow{3, std::nullopt, LegendOutcomeHow::Typed}));
    EXPECT_EQ(qHash(row), qHash(LegendOutcomeRow{3, u"X12"_s, LegendOutcomeHow::Typed}));
    EXPECT_EQ(row.toString(), u"LegendOutcomeRow(3, X12, typed)"_s);
}

TEST(BackendCallFailureTest, ClassifiesTokenTransportAndStatus)
{
    // Each case throws for real, and the error is caught by reference, so its actual type is kept
    // for the classifier. A file that cannot be read counts as transport, like a lost connection
    // or a timeout.
    const struct
    {
        const char *name;
        std::function<void()> raise;
        BackendCallCause cause;
    } cases[] = {
        {"token", [] { throw AuthException(u"user-token-expired"_s); }, BackendCallCause::Token},
        {"network",
         [] { throw NetworkError(u"reset"_s, QNetworkReply::RemoteHostClosedError); },
         BackendCallCause::Transport},
        {"deadline",
         [] { throw HttpTimeoutError(u"x"_s, std::chrono::milliseconds(5)); },
         BackendCallCause::Transport},
        {"file", [] { throw FileReadError(u"gone"_s); }, BackendCallCause::Transport},
        {"other", [] { throw std::runtime_error("boom"); }, BackendCallCause::Unexpected},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
        } catch (const std::exception &e) {
            EXPECT_EQ(classifyBackendCallError(e).cause, c.cause);
        }
    }
    // Status 200 is no failure and gives nothing; 429 gives one that keeps the number, so callers
    // can still tell statuses apart.
    EXPECT_FALSE(classifyBackendCallStatus(200));
    EXPECT_EQ(classifyBackendCallStatus(429), (BackendCallFailure{BackendCallCause::Status, 429}));
}

TEST(EncodeLegendPictureTest, SendsAJpegAndLeavesNoFileBehind)
{
    // a temporary folder of its own: the other suites that run beside it scan legends too
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // An unset variable reads as empty, which is how the guard below knows to unset it again and
    // not to set it to an empty value.
    const QByteArray outerTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    // The guard also runs when an ASSERT leaves the test early, so later tests in this process get
    // their old folder back. It is declared after the temporary folder and so runs before that
    // folder is removed.
    const auto restore = qScopeGuard([&outerTemporary] {
        if (outerTemporary.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", outerTemporary);
    });
    // Without this check the file comparisons could look at another folder and pass for the wrong
    // reason.
    ASSERT_EQ(QDir::tempPath(), temporary.path());
    const auto files = [] {
        return QDir(QDir::tempPath()).entryList({u"legend_scan_*"_s}, QDir::Files);
    };
    const QStringList before = files();
    QImage picture(3000, 1000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QByteArray jpeg = test::runTask(encodeLegendPicture(picture));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(jpeg, "JPEG"));
    // The longer side is brought down to 2400 and the other follows: 3000 x 1000 times 0.8 gives
    // 2400 x 800.
    EXPECT_EQ(decoded.size(), QSize(2400, 800));
    EXPECT_EQ(files(), before);

    // a picture that cannot be written fails, and still leaves nothing
    EXPECT_THROW(test::runTask(encodeLegendPicture(QImage())), Error);
    EXPECT_EQ(files(), before);
}

} // namespace
} // namespace dazz
