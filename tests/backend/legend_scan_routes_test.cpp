// The legend reader stand-in over HTTP: its checks, its limits and what it reads from
// legends drawn here, clean and as a poor photo would show them.
#include "legend_scan_routes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include "account_api.h"
#include "legend_pictures.h"
#include "picture_headers.h"
#include "raw_socket.h"

namespace dazz::test {
namespace {

using backend::Json;

class LegendScanRoutesTest : public testing::Test
{
protected:
    LegendScanRoutesTest()
        : m_api(m_backend)
        , m_http("127.0.0.1", m_backend.port())
    {
        m_http.set_read_timeout(120);
        useFastPasswordHashing(m_backend);
        m_alice = m_api.signUp("alice@example.com");
        m_bob = m_api.signUp("bob@example.com");
    }

    AccountApi::Answer scan(const std::string &body,
                            const std::string &token,
                            const std::string &source = "file",
                            const std::string &type = "image/jpeg")
    {
        httplib::Headers headers;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        const auto result = m_http.Post(
            ("/api/legend-scan?projectId=k1&source=" + source + "&platform=windows&version=1")
                .c_str(),
            headers,
            body,
            type.c_str());
        AccountApi::Answer answer;
        if (!result)
            return answer;
        answer.status = result->status;
        answer.body = Json::parse(result->body, nullptr, false);
        return answer;
    }

    Json read(const QImage &picture, int quality = 90)
    {
        const QByteArray jpeg = jpegOf(picture, quality);
        const auto answer = scan(jpeg.toStdString(), m_alice.idToken);
        EXPECT_EQ(answer.status, 200) << answer.body.dump();
        return answer.body;
    }

    int outcome(const std::string &scanId, const std::string &token, const Json &body)
    {
        return m_api.post("/api/legend-scan/" + scanId + "/outcome", token, body).status;
    }

    BackendFixture m_backend;
    AccountApi m_api;
    httplib::Client m_http;
    AccountApi::Account m_alice;
    AccountApi::Account m_bob;
};

TEST_F(LegendScanRoutesTest, ChecksTheRequestBeforeReading)
{
    const std::string jpeg = jpegOf(renderLegend(sampleLegend())).toStdString();

    const struct
    {
        const char *name;
        std::string body;
        std::string token;
        std::string source;
        std::string type;
        int status;
    } cases[] = {
        {"no token", jpeg, "", "file", "image/jpeg", 401},
        {"bad token", jpeg, "nope", "file", "image/jpeg", 401},
        {"bad source", jpeg, m_alice.idToken, "camera", "image/jpeg", 400},
        {"png", jpeg, m_alice.idToken, "file", "image/png", 415},
        {"not a picture", "not a jpeg at all", m_alice.idToken, "paste", "image/jpeg", 400},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan(c.body, c.token, c.source, c.type).status, c.status);
    }
    // above 10 MiB: answered from the head alone, before the body is read
    RawSocket socket(m_backend.port());
    ASSERT_TRUE(socket.connected());
    ASSERT_TRUE(socket.send("POST /api/legend-scan?source=file HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Authorization: Bearer "
                            + m_alice.idToken + "\r\nContent-Type: image/jpeg\r\nContent-Length: "
                            + std::to_string(backend::kLegendScanMaxBytes + 1) + "\r\n\r\n"));
    ASSERT_TRUE(socket.waitFor("\r\n\r\n", std::chrono::seconds(20)));
    EXPECT_EQ(socket.received().substr(0, 12), "HTTP/1.1 413");
}

// Each of these cost tens of seconds and gigabytes in the decoder; now each is refused from its
// first bytes and header, without taking one of the account's scans.
TEST_F(LegendScanRoutesTest, RefusesPicturesThatAreNoJpegOrTooLargeBeforeDecoding)
{
    backend::setLegendScanHourlyLimit(m_backend.context(), 1);
    QByteArray png;
    {
        QImage small(16, 16, QImage::Format_RGB32);
        small.fill(Qt::white);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
    }
    // its header made to say 20,000 × 20,000
    std::string hugePng = png.toStdString();
    for (const int at : {16, 20}) {
        hugePng[at] = 0;
        hugePng[at + 1] = 0;
        hugePng[at + 2] = static_cast<char>(20000 >> 8);
        hugePng[at + 3] = static_cast<char>(20000 & 0xFF);
    }

    const struct
    {
        const char *name;
        std::string body;
        int status;
    } cases[] = {
        {"a PNG of 20,000 × 20,000 sent as a JPEG", hugePng, 400},
        {"a JPEG header of 30,000 × 30,000", jpegHeader(30000, 30000), 413},
        {"a JPEG header of 6,400 × 6,400", jpegHeader(6400, 6400), 413},
        {"a WebP sent as a JPEG", webpHeader(640, 480), 400},
        {"a JPEG cut after its magic bytes", std::string("\xFF\xD8\xFF", 3), 400},
        {"an HTML page", "<html><body>legend</body></html>", 400},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan(c.body, m_alice.idToken).status, c.status);
        const auto health = m_http.Get("/health");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
    }
    // none of them took the one scan of the hour
    QImage blank(400, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(scan(jpegOf(blank).toStdString(), m_alice.idToken).status, 200);
}

TEST_F(LegendScanRoutesTest, ReadsACleanLegendRowByRow)
{
    const QList<LegendLine> lines = sampleLegend();
    const Json answer = read(renderLegend(lines));
    EXPECT_EQ(answer["status"], "ok");
    EXPECT_TRUE(answer["scanId"].is_string());
    EXPECT_EQ(answer["rows"].size(), lines.size()) << answer.dump();
    const double height = kLegendTop * 2 + kLegendRowHeight * lines.size();
    int symbols = 0;
    for (const Json &row : answer["rows"]) {
        SCOPED_TRACE(row.dump());
        // the row's box lies on its own line of the picture, and the code is that line's
        const double middle = (row["box"][1].get<double>() + row["box"][3].get<double>()) / 2;
        const auto line = static_cast<qsizetype>((middle * height - kLegendTop) / kLegendRowHeight);
        ASSERT_GE(line, 0);
        ASSERT_LT(line, lines.size());
        EXPECT_EQ(row["code"], lines[line].code.toStdString());
        EXPECT_TRUE(row["mark"].is_null());
        if (!row.contains("symbol"))
            continue;
        symbols += row["symbol"]["char"] == lines[line].symbol.toStdString() ? 1 : 0;
        QImage glyph;
        ASSERT_TRUE(glyph.loadFromData(
            QByteArray::fromBase64(QByteArray::fromStdString(row["symbol"].value("picture", ""))),
            "PNG"));
        EXPECT_LE(std::max(glyph.width(), glyph.height()), 64);
    }
    EXPECT_GE(symbols, 14);
}

TEST_F(LegendScanRoutesTest, MarksWhatAPoorPhotoMisreads)
{
    const QList<LegendLine> lines = sampleLegend();
    const Json answer = read(
        renderLegend(lines, {.turnDegrees = 3, .shaded = true, .noised = true, .blurred = true}),
        70);
    EXPECT_EQ(answer["status"], "ok");
    int exact = 0;
    for (const Json &row : answer["rows"]) {
        const std::string code = row["code"].is_string() ? row["code"].get<std::string>() : "";
        const bool listed = std::any_of(lines.begin(), lines.end(), [&](const LegendLine &line) {
            return line.code.toStdString() == code;
        });
        if (listed && row["mark"].is_null())
            ++exact;
        else
            EXPECT_FALSE(row["mark"].is_null()) << "an unmarked wrong code: " << row.dump();
    }
    EXPECT_GE(exact, 18) << answer.dump();
}

TEST_F(LegendScanRoutesTest, SmallOrEmptyPicturesAreNoLegend)
{
    const QImage legend = renderLegend(sampleLegend());
    EXPECT_EQ(read(legend.scaledToWidth(200, Qt::SmoothTransformation))["status"], "too_small");
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    {
        QPainter painter(&blank);
        painter.fillRect(100, 100, 300, 200, QColor(200, 180, 160));
    }
    const Json nothing = read(blank);
    EXPECT_EQ(nothing["status"], "nothing_found");
    EXPECT_THAT(nothing["rows"], testing::IsEmpty());
}

TEST_F(LegendScanRoutesTest, LimitsScansPerAccountAndHour)
{
    backend::setLegendScanHourlyLimit(m_backend.context(), 2);
    QImage small(400, 400, QImage::Format_RGB32);
    small.fill(Qt::white);
    const std::string jpeg = jpegOf(small).toStdString();
    EXPECT_EQ(scan(jpeg, m_alice.idToken).status, 200);
    EXPECT_EQ(scan(jpeg, m_alice.idToken).status, 200);
    EXPECT_EQ(scan(jpeg, m_alice.idToken).status, 429);
    EXPECT_EQ(scan(jpeg, m_bob.idToken).status, 200);
}

TEST_F(LegendScanRoutesTest, TakesOneOutcomePerScanOfItsAccount)
{
    QImage small(400, 400, QImage::Format_RGB32);
    small.fill(Qt::white);
    const std::string scanId = read(small)["scanId"];
    const Json good{{"result", "closed"},
                    {"rows", {{{"index", 0}, {"final", nullptr}, {"how", "left_out"}}}}};

    const struct
    {
        const char *name;
        Json body;
    } bad[] = {
        {"no result", {{"rows", Json::array()}}},
        {"odd result", {{"result", "kept"}, {"rows", Json::array()}}},
        {"rows not a list", {{"result", "added"}, {"rows", 3}}},
        {"odd how",
         {{"result", "added"}, {"rows", {{{"index", 0}, {"final", nullptr}, {"how", "x"}}}}}},
        {"no final", {{"result", "added"}, {"rows", {{{"index", 0}, {"how", "typed"}}}}}},
    };

    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(scanId, m_alice.idToken, c.body), 400);
    }
    EXPECT_EQ(outcome(scanId, "", good), 401);
    EXPECT_EQ(outcome("unknown", m_alice.idToken, good), 404);
    EXPECT_EQ(outcome(scanId, m_bob.idToken, good), 404);
    EXPECT_EQ(outcome(scanId, m_alice.idToken, good), 200);
    EXPECT_EQ(outcome(scanId, m_alice.idToken, good), 409);
}

} // namespace
} // namespace dazz::test
