// The legend reader stand-in over HTTP: its checks, its limits and what it reads from
// legends drawn here, clean and as a poor photo would show them.
#include "legend_scan_routes.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <QBuffer>
#include <QPainter>

#include "account_api.h"
#include "backend_context.h"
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
        symbols += row["symbol"].value("char", "") == lines[line].symbol.toStdString() ? 1 : 0;
        QImage glyph;
        ASSERT_TRUE(glyph.loadFromData(
            QByteArray::fromBase64(QByteArray::fromStdString(row["symbol"].value("picture", ""))),
            "PNG"));
        EXPECT_LE(std::max(glyph.width(), glyph.height()), 64);
    }
    EXPECT_GE(symbols, 14);
}

// The box of a row frames its code: the outline the app draws 1 px inside it, 2 px wide,
// leaves the code's ink clear on every side.
TEST_F(LegendScanRoutesTest, ARowsBoxFramesItsCodeWithRoomAround)
{
    const QList<LegendLine> lines = sampleLegend().mid(0, 6);
    const QImage legend = renderLegend(lines);
    const Json answer = read(legend);
    ASSERT_EQ(answer["rows"].size(), lines.size()) << answer.dump();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Json &box = answer["rows"][static_cast<std::size_t>(i)]["box"];
        SCOPED_TRACE(box.dump());
        const QRect frame(QPoint(qRound(box[0].get<double>() * legend.width()),
                                 qRound(box[1].get<double>() * legend.height())),
                          QPoint(qRound(box[2].get<double>() * legend.width()) - 1,
                                 qRound(box[3].get<double>() * legend.height()) - 1));
        // the code's ink on its line, found in the picture
        const int lineTop = kLegendTop + static_cast<int>(i) * kLegendRowHeight;
        QRect ink;
        for (int y = lineTop; y < lineTop + kLegendRowHeight; ++y) {
            for (int x = 180; x < 460; ++x) {
                if (qGray(legend.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(ink.isEmpty());
        // the outline covers the frame's outer 3 px
        EXPECT_TRUE(frame.adjusted(3, 3, -3, -3).contains(ink))
            << "ink " << ink.top() << ".." << ink.bottom() << ", " << ink.left() << ".."
            << ink.right() << "; frame " << frame.top() << ".." << frame.bottom() << ", "
            << frame.left() << ".." << frame.right();
    }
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

// What a scan of a drawn legend got right and wrong, line by line.
struct LegendScore
{
    int lines = 0;
    int codesRight = 0;                  // taken as read (ready), and right
    int codesRead = 0;                   // right, taken as read or not
    int symbolsRight = 0;                // sure, and right
    std::vector<std::string> swatchCuts; // symbol pictures that show a swatch
    std::vector<std::string> faults;     // taken as read surely, and wrong
    std::vector<std::string> missed;     // misread rows whose true code is no candidate
};

// Where a height in the picture, as a fraction, lies on the drawn legend (in its pixels).
using LegendPlace = std::function<double(double)>;

double legendHeightOf(const QList<LegendLine> &lines)
{
    return kLegendTop * 2 + kLegendRowHeight * static_cast<double>(lines.size());
}

// `turned`: the legend was drawn turned, on a frame 60 px larger each way.
LegendPlace drawnLegend(const QList<LegendLine> &lines, bool turned)
{
    const double offset = turned ? 60 : 0;
    const double height = legendHeightOf(lines) + 2 * offset;
    return [=](double fraction) { return fraction * height - offset; };
}

// Enlarged into the middle of a camera shot (see cameraShotOf).
LegendPlace photographedLegend(const QList<LegendLine> &lines)
{
    const double height = legendHeightOf(lines);
    const double scale = std::min(2200.0 / 700, 3300.0 / height);
    return [=](double fraction) { return (fraction - 0.5) * 4000 / scale + height / 2; };
}

LegendScore scoreOf(const Json &answer, const QList<LegendLine> &lines, const LegendPlace &place)
{
    LegendScore score;
    score.lines = static_cast<int>(lines.size());
    std::set<qsizetype> seen;
    for (const Json &row : answer["rows"]) {
        const double middle = (row["box"][1].get<double>() + row["box"][3].get<double>()) / 2;
        const auto at =
            static_cast<qsizetype>(std::floor((place(middle) - kLegendTop) / kLegendRowHeight));
        if (at < 0 || at >= lines.size() || !seen.insert(at).second) {
            score.faults.push_back("a row off the legend's lines: " + row.dump());
            continue;
        }
        const LegendLine &line = lines[at];
        const std::string truth = line.code.toStdString();
        const bool settled = row["mark"].is_null() || row["mark"] == "corrected";
        score.codesRead += row["code"] == truth ? 1 : 0;
        if (row.contains("symbol") && row["symbol"]["mark"].is_null()
            && row["symbol"].value("char", "") == line.symbol.toStdString()) {
            ++score.symbolsRight;
        }
        // a cut of a letter is ink on paper; a swatch's is ink all over (as a solid shape's is)
        QImage cut;
        if (line.swatch.isValid() && line.symbol[0].isLetterOrNumber() && row.contains("symbol")
            && cut.loadFromData(QByteArray::fromBase64(
                                    QByteArray::fromStdString(row["symbol"].value("picture", ""))),
                                "PNG")) {
            int dark = 0;
            for (int y = 0; y < cut.height(); ++y) {
                for (int x = 0; x < cut.width(); ++x)
                    dark += qGray(cut.pixel(x, y)) < 160 ? 1 : 0;
            }
            if (dark * 10 > cut.width() * cut.height() * 7)
                score.swatchCuts.push_back(line.symbol.toStdString() + ": " + row.dump());
        }
        if (settled && row["code"] == truth) {
            ++score.codesRight;
        } else if (settled) {
            score.faults.push_back("a wrong code taken as read: " + row.dump());
        } else {
            const auto candidates = row["candidates"].get<std::vector<std::string>>();
            if (std::find(candidates.begin(), candidates.end(), truth) == candidates.end())
                score.missed.push_back(truth + " is not among the candidates: " + row.dump());
        }
        if (row.contains("symbol") && row["symbol"]["mark"].is_null()
            && row["symbol"].value("char", "") != line.symbol.toStdString()) {
            score.faults.push_back(line.symbol.toStdString()
                                   + " read surely as another symbol: " + row.dump());
        }
    }
    return score;
}

TEST_F(LegendScanRoutesTest, ReadsLegendsOfShapesTurnedAndNoisy)
{
    const QList<LegendLine> lines = shapesLegend();

    const struct
    {
        const char *name;
        LegendLook look;
        int quality;
    } photos[] = {
        {"flat scan", {}, 90},
        {"2.5 degrees, shaded and noisy", {.turnDegrees = 2.5, .shaded = true, .noised = true}, 80},
        {"4 degrees, noisy", {.turnDegrees = -4, .noised = true}, 80},
        {"4 degrees, shaded, noisy and blurred",
         {.turnDegrees = 4, .shaded = true, .noised = true, .blurred = true},
         70},
        // an X alone here once came back surely as a small x
        {"3 degrees, shaded, noisy and blurred",
         {.turnDegrees = 3, .shaded = true, .noised = true, .blurred = true},
         70},
    };

    int lineCount = 0;
    int codesRight = 0;
    std::vector<std::string> missed;
    for (const auto &photo : photos) {
        SCOPED_TRACE(photo.name);
        const Json answer = read(renderLegend(lines, photo.look), photo.quality);
        const LegendScore score =
            scoreOf(answer, lines, drawnLegend(lines, photo.look.turnDegrees != 0));
        EXPECT_THAT(score.faults, testing::IsEmpty());
        lineCount += score.lines;
        codesRight += score.codesRight;
        missed.insert(missed.end(), score.missed.begin(), score.missed.end());
        int sureShapes = 0;
        for (const Json &row : answer["rows"]) {
            const std::string symbol =
                row.contains("symbol") ? row["symbol"].value("char", "") : "";
            if (!symbol.empty() && static_cast<unsigned char>(symbol[0]) >= 0x80
                && row["symbol"]["mark"].is_null()) {
                ++sureShapes;
            }
        }
        // the shapes are read, not only kept from being wrong: most of the nine surely
        EXPECT_GE(sureShapes, 7) << answer.dump();
    }
    EXPECT_GE(codesRight * 100, lineCount * 95) << codesRight << " of " << lineCount;
    EXPECT_THAT(missed, testing::IsEmpty());
}

// Legends as kits print them, clean and photographed. On every one no code is taken as read
// that is wrong, no symbol is sure that is wrong (the review shows sure symbols as they are)
// and no swatch is cut out as a symbol; a clearly printed legend is read whole.
TEST_F(LegendScanRoutesTest, ReadsSwatchLegendsAndIsSureOnlyOfRightSymbols)
{
    const LegendLook photographed{.turnDegrees = 3, .shaded = true, .noised = true};
    const LegendLook poorPhoto{
        .turnDegrees = -2.5, .shaded = true, .noised = true, .blurred = true, .bold = true};

    const struct
    {
        const char *name;
        QList<LegendLine> lines;
        LegendLook look;
        bool camera; // the drawing photographed whole by a phone (cameraShotOf)
        int quality;
        bool everyCodeRead;
        int readyPercent; // at least this share of the lines taken as read, and right
        int surePercent;  // at least this share of the symbols read surely, and right
    } fixtures[] = {
        {"swatches, flat", swatchLegend(), {}, false, 90, true, 90, 60},
        {"swatches, bold", swatchLegend(), {.bold = true}, false, 90, true, 90, 50},
        {"swatches, turned, shaded and noisy",
         swatchLegend(),
         photographed,
         false,
         80,
         false,
         80,
         0},
        {"swatches, camera photo", swatchLegend(), {}, true, 85, false, 80, 0},
        {"confusable symbols, flat", confusableLegend(), {}, false, 90, true, 90, 50},
        {"confusable symbols, bold and blurred",
         confusableLegend(),
         poorPhoto,
         false,
         70,
         false,
         70,
         0},
        {"confusable symbols, camera photo",
         confusableLegend(),
         {.bold = true},
         true,
         85,
         false,
         70,
         0},
    };

    for (const auto &fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const QImage drawn = renderLegend(fixture.lines, fixture.look);
        const QImage picture = fixture.camera ? cameraShotOf(drawn, 3).scaled(
                                   2400, 2400, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                              : drawn;
        const Json answer = read(picture, fixture.quality);
        const LegendScore score =
            scoreOf(answer,
                    fixture.lines,
                    fixture.camera ? photographedLegend(fixture.lines)
                                   : drawnLegend(fixture.lines, fixture.look.turnDegrees != 0));
        EXPECT_THAT(score.faults, testing::IsEmpty());
        EXPECT_THAT(score.swatchCuts, testing::IsEmpty());
        if (fixture.everyCodeRead) {
            EXPECT_EQ(score.codesRead, score.lines) << answer.dump();
        }
        EXPECT_GE(score.codesRight * 100, score.lines * fixture.readyPercent) << answer.dump();
        EXPECT_GE(score.symbolsRight * 100, score.lines * fixture.surePercent) << answer.dump();
    }
}

// The threads of this process.
std::size_t threadCount()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()));
}

TEST_F(LegendScanRoutesTest, ReadsACameraPhotoOnOneThreadWithEveryCoreBusy)
{
    // With the OCR runtime's threads unlimited, each scan fanned out over every core and on a
    // loaded machine took minutes, past the app's 60 s (legend_scan_bench gives the times):
    // the scan must add no thread of its own, and read as well with every core busy.
    const QList<LegendLine> lines = shapesLegend();
    // as the app sends it: at most 2400 px on the long side
    const QByteArray jpeg =
        jpegOf(cameraShotOf(renderLegend(lines), 3)
                   .scaled(2400, 2400, Qt::KeepAspectRatio, Qt::SmoothTransformation),
               85);
    std::atomic<bool> stop = false;
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2U, std::thread::hardware_concurrency()); ++i) {
        load.emplace_back([&stop] {
            volatile std::uint64_t spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    }
    const std::size_t threadsBefore = threadCount();
    const auto answer = scan(jpeg.toStdString(), m_alice.idToken);
    const std::size_t threadsAfter = threadCount();
    stop = true;
    for (std::thread &thread : load)
        thread.join();
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    // the runtime keeps a team's threads for the next region: any would still be there
    EXPECT_LE(threadsAfter, threadsBefore);
    const LegendScore score = scoreOf(answer.body, lines, photographedLegend(lines));
    EXPECT_THAT(score.faults, testing::IsEmpty());
    EXPECT_THAT(score.missed, testing::IsEmpty());
    EXPECT_GE(score.codesRight * 100, score.lines * 95) << answer.body.dump();
}

// The OpenMP runtime that Tesseract brings, called as `#pragma omp parallel num_threads(4)`
// calls it: how many threads a region of the thread gets.
int threadsOfAParallelRegion(bool keptOnItsThread)
{
    using Body = void (*)(void *);
    using Parallel = void (*)(Body, void *, unsigned, unsigned);
    const auto parallel = reinterpret_cast<Parallel>(dlsym(RTLD_DEFAULT, "GOMP_parallel"));
    const auto threadNumber =
        reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_thread_num"));
    const auto threadCount =
        reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_num_threads"));
    if (!parallel || !threadNumber || !threadCount)
        return 0;

    struct Probe
    {
        int (*number)();
        int (*threads)();
        std::atomic<int> count;
    } probe{threadNumber, threadCount, 0};

    std::thread scanner([&] {
        if (keptOnItsThread)
            backend::keepOcrOnThisThread();
        parallel(
            [](void *data) {
                auto *p = static_cast<Probe *>(data);
                if (p->number() == 0)
                    p->count = p->threads();
            },
            &probe,
            4,
            0);
    });
    scanner.join();
    return probe.count;
}

TEST(OcrThreadsTest, KeepsTheOcrRuntimesWorkOnTheScanningThread)
{
    if (std::getenv("OMP_THREAD_LIMIT"))
        GTEST_SKIP() << "OMP_THREAD_LIMIT is set: the runtime is limited from outside";
    // the runtime would fan out here: the check below is not vacuous
    ASSERT_EQ(threadsOfAParallelRegion(false), 4);
    EXPECT_EQ(threadsOfAParallelRegion(true), 1);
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
