// One legend scan over a kit in the real local database: which answer counts, what a retry
// sends, what adding writes, what is reported and how a failed add recovers.
#include "blocs/legend_scan_cubit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "blocs/project_colors_controller.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "repo_test_database.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository_powersync.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "services/analytics_sink.h"
#include "services/color_codes_service.h"
#include "services/local_kit_symbols_store.h"

using namespace Qt::StringLiterals;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// Serves a DMC catalogue of three colours, 310, 311 and 312. Any other path gets a header without
// rows, so those catalogues load as empty ones.
AssetReader legendScanCubitCatalogueReader()
{
    return [](const QString &path) -> QByteArray {
        if (path.endsWith(u"dmc_colors.csv"_s)) {
            return "id;code;name;hex\r\n310;310;Black;#000000\r\n311;311;Navy;#111111\r\n"
                   "312;312;Blue;#222222\r\n";
        }
        return "id;code;name;hex\r\n";
    };
}

// Every event with its parameters.
class EventLog final : public AnalyticsSink
{
public:
    void start() override {}

    void track(QString name, AnalyticsParameters parameters) override
    {
        events.emplace_back(std::move(name), std::move(parameters));
    }

    QCoro::Task<> flush() override { co_return; }

    // Counts by name alone, over the events since the log was created or last cleared.
    int count(const QString &name) const
    {
        return static_cast<int>(std::count_if(
            events.begin(), events.end(), [&name](const auto &e) { return e.first == name; }));
    }

    // Searches from the newest event back. An event of that name without the key is passed over
    // for an older one, and when none has it the answer is the text "missing"; reading that as a
    // number with std::get throws and fails the test.
    AnalyticsValue last(const QString &name, const QString &key) const
    {
        for (auto e = events.rbegin(); e != events.rend(); ++e) {
            if (e->first != name)
                continue;
            for (const auto &[k, v] : e->second) {
                if (k == key)
                    return v;
            }
        }
        return QString(u"missing"_s);
    }

    std::vector<std::pair<QString, AnalyticsParameters>> events;
};

HttpResponse answerOf(const Json &body)
{
    return HttpResponse{200, {}, QByteArray::fromStdString(body.dump()), {}};
}

// The mark key is left out entirely when no mark is given. For example, rowJson("?", "check")
// gives code "?", read "?" and mark "check".
Json rowJson(const char *code, std::optional<const char *> mark = std::nullopt)
{
    Json row{{"code", code}, {"read", code}};
    if (mark)
        row["mark"] = *mark;
    return row;
}

class LegendScanCubitTest : public test::RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        // The catalogue is loaded before the controller and the scans use it to look up codes.
        test::runTask(m_colorCodes.colorsFuture());
        m_projects = std::make_unique<PowerSyncProjectsRepository>(m_db);
        m_stock = std::make_unique<PowerSyncDrillsStockRepository>(m_db);
        m_custom = std::make_unique<PowerSyncCustomColorsRepository>(u"user"_s, m_db);
        settle();
        // The kit starts with 311 at zero bags, so an answer containing 311 names a colour that is
        // already there and a scan cannot add it again.
        const Project kit(DrillType::Round,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          {.projectName = u"Kit"_s,
                           .bagsRequired = QList<BagsRequiredRecord>{
                               BagsRequiredRecord(DrillType::Round, u"311"_s, 0)}});
        const auto stored = test::runTask(m_projects->insertProject(kit));
        settle();
        m_kitId = *std::get<Project>(stored).documentID();
        m_controller = ProjectColorsController::make({m_custom.get(),
                                                      m_stock.get(),
                                                      m_projects.get(),
                                                      &m_colorCodes,
                                                      &m_analytics,
                                                      &m_clock,
                                                      nullptr},
                                                     *m_projects->projectByDocumentId(m_kitId));
        m_controller->watchAll();
        // The store asks for its folder through a callback; the temporary folder is a member of
        // the fixture and is removed with it.
        m_symbols = std::make_unique<LocalKitSymbolsStore>([this] { return m_folder.path(); });
    }

    void TearDown() override
    {
        // The cubit shares the controller and holds raw pointers to the repository and the symbols
        // store, so it goes first; the controller follows, before the repositories it uses.
        m_cubit.reset();
        m_controller->dispose();
        m_controller.reset();
        m_custom->dispose();
        m_stock->dispose();
        m_projects->dispose();
        // Lets pending work finish while the repositories still exist.
        settle();
        m_custom.reset();
        m_stock.reset();
        m_projects.reset();
        RepoTestDatabase::TearDown();
    }

    // Each call replaces the previous cubit, so a reference from an earlier call must not be used
    // after the next one. The database, the event log and the recorded requests carry over between
    // scans.
    LegendScanCubit &cubit(bool symbols = true)
    {
        LegendScanServices services;
        services.colors = m_controller;
        services.customColors = m_custom.get();
        services.colorCodes = &m_colorCodes;
        // A null store is how the cubit is told that symbols are off.
        services.symbols = symbols ? m_symbols.get() : nullptr;
        services.analytics = &m_analytics;
        services.clock = &m_clock;
        services.api = std::make_unique<LegendScanApi>(
            m_http,
            m_clock,
            u"https://backend.test"_s,
            []() -> QCoro::Task<std::optional<QString>> { co_return u"tok"_s; },
            []() -> QCoro::Task<QString> { co_return u"1"_s; });
        // Each encoding yields different bytes, JPEG-1, then JPEG-2, so a test can tell a resent
        // picture from one encoded anew.
        services.encode = [this](QImage) -> QCoro::Task<QByteArray> {
            ++m_encodings;
            co_return "JPEG-" + QByteArray::number(m_encodings);
        };
        services.scanned = [this] { ++m_scanned; };
        // The services are moved into the cubit because they own the scan API, held by a unique
        // pointer.
        m_cubit =
            std::make_unique<LegendScanCubit>(std::move(services), LegendScanEntry::ColorsButton);
        return *m_cubit;
    }

    // Scans and answers with `body` at once.
    LegendScanCubit &checking(const Json &body, bool symbols = true)
    {
        auto &scan = cubit(symbols);
        // The body is captured by value because the handler stays installed after this function
        // returns. It answers every later request too, including those that report an outcome.
        m_http.setHandler([body](const HttpRequest &) { return answerOf(body); });
        scan.photoPicked(u"/photo.jpg"_s, LegendScanSource::Paste);
        test::runTask(scan.read(QImage(8, 8, QImage::Format_RGB32)));
        return scan;
    }

    // Picks the outcome reports out of the requests by the end of their path. Requests from
    // earlier scans in the same test are included.
    std::vector<HttpRequest> outcomes() const
    {
        std::vector<HttpRequest> out;
        for (const HttpRequest &request : m_http.requests()) {
            if (request.url.path().endsWith(u"/outcome"_s))
                out.push_back(request);
        }
        return out;
    }

    QStringList kitColors() const
    {
        QStringList ids;
        const auto kit = m_projects->projectByDocumentId(m_kitId);
        for (const auto &record : kit->bagsRequired())
            ids.append(record.colorId());
        return ids;
    }

    ColorCodesService m_colorCodes{legendScanCubitCatalogueReader()};
    test::FakeClock m_clock;
    EventLog m_events;
    // Refers to m_events and m_clock, so it has to be declared after both.
    AnalyticsManager m_analytics{m_events, m_clock};
    test::ScriptedHttpClient m_http;
    QTemporaryDir m_folder;
    std::unique_ptr<PowerSyncProjectsRepository> m_projects;
    std::unique_ptr<PowerSyncDrillsStockRepository> m_stock;
    std::unique_ptr<PowerSyncCustomColorsRepository> m_custom;
    std::unique_ptr<LocalKitSymbolsStore> m_symbols;
    std::shared_ptr<ProjectColorsController> m_controller;
    std::unique_ptr<LegendScanCubit> m_cubit;
    QString m_kitId;
    int m_encodings = 0;
    int m_scanned = 0;
};

TEST_F(LegendScanCubitTest, AfterCropAgainALateFirstAnswerIsDropped)
{
    auto &scan = cubit();
    scan.photoPicked(u"/photo.jpg"_s, LegendScanSource::File);
    // No handler is installed, so the request stays open and the task is kept in a variable
    // instead of being awaited.
    auto first = scan.read(QImage(8, 8, QImage::Format_RGB32));
    ASSERT_TRUE(std::holds_alternative<LegendScanReading>(scan.state()));
    // The first request is still open here; going back to the crop does not take it away, which is
    // why two are pending below.
    scan.cropAgain();
    ASSERT_TRUE(std::holds_alternative<LegendScanCropping>(scan.state()));
    auto second = scan.read(QImage(8, 8, QImage::Format_RGB32));
    ASSERT_EQ(m_http.pendingCount(), 2);

    // both answers arrive, the first one last
    m_http.release(answerOf({{"status", "ok"}, {"scanId", "s"}, {"rows", {rowJson("310")}}}));
    // The second read is awaited before the first, so the answer that counts is handled while the
    // outdated one is still to be collected.
    test::runTask(std::move(second));
    test::runTask(std::move(first));
    const auto *shown = std::get_if<LegendScanChecking>(&scan.state());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->review->rows().size(), 1);
    // Both reads were started and reported as such, but the dropped answer adds no result event
    // and no second call of the scanned callback.
    EXPECT_EQ(m_events.count(u"legend_scan_result"_s), 1);
    EXPECT_EQ(m_events.count(u"legend_scan_started"_s), 2);
    EXPECT_EQ(m_scanned, 1);
}

TEST_F(LegendScanCubitTest, ARetryAfterOfflineResendsTheKeptJpeg)
{
    auto &scan = cubit();
    // Throwing from the handler imitates a connection that never gave an HTTP answer, which the
    // cubit turns into the offline problem.
    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        throw NetworkError(u"refused"_s, QNetworkReply::ConnectionRefusedError);
    });
    scan.photoPicked(u"/photo.jpg"_s, LegendScanSource::Drop);
    test::runTask(scan.read(QImage(8, 8, QImage::Format_RGB32)));
    const auto *failed = std::get_if<LegendScanFailed>(&scan.state());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->problem, LegendScanProblem::Offline);
    EXPECT_EQ(std::get<QString>(m_events.last(u"legend_scan_failed"_s, u"reason"_s)), u"offline"_s);
    EXPECT_THAT(legendFailureActions(failed->problem),
                ElementsAre(LegendFailureAction::Retry, LegendFailureAction::PickByHand));

    m_http.setHandler([](const HttpRequest &) {
        return answerOf({{"status", "ok"}, {"rows", {rowJson("310")}}});
    });
    test::runTask(scan.retry());
    EXPECT_TRUE(std::holds_alternative<LegendScanChecking>(scan.state()));
    // The encoder ran once for two requests and both bodies are equal, so the retry used the kept
    // bytes.
    EXPECT_EQ(m_encodings, 1);
    ASSERT_EQ(m_http.requests().size(), 2);
    EXPECT_EQ(m_http.requests()[1].body, m_http.requests()[0].body);
    // A retry is reported as a new start and keeps the source given to photoPicked.
    EXPECT_EQ(m_events.count(u"legend_scan_started"_s), 2);
    EXPECT_EQ(std::get<QString>(m_events.last(u"legend_scan_started"_s, u"source"_s)), u"drop"_s);

    // a retry outside a failure does nothing; a new crop encodes again
    test::runTask(scan.retry());
    // The scan is now in the checking state, so the request count stays at 2.
    EXPECT_EQ(m_http.requests().size(), 2);
    // A new crop may show another part of the photo, so the kept bytes no longer apply and the
    // encoder runs a second time.
    scan.cropAgain();
    test::runTask(scan.read(QImage(8, 8, QImage::Format_RGB32)));
    EXPECT_EQ(m_encodings, 2);
}

TEST_F(LegendScanCubitTest, AnswersWithoutRowsFail)
{
    // An "ok" answer without rows is treated just like "nothing_found"; the status alone does not
    // make a scan succeed.
    const struct
    {
        const char *status;
        LegendScanProblem problem;
    } cases[] = {
        {"ok", LegendScanProblem::NothingFound},
        {"nothing_found", LegendScanProblem::NothingFound},
        {"too_small", LegendScanProblem::TooSmall},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // The log is shared by the cases, so without this the count of 3 would hold for the first
        // case only.
        m_events.events.clear();
        auto &scan = checking({{"status", c.status}});
        const auto *failed = std::get_if<LegendScanFailed>(&scan.state());
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->problem, c.problem);
        // The three events are the start, the result with zero rows and the failure, in that
        // order.
        ASSERT_EQ(m_events.events.size(), 3);
        EXPECT_EQ(m_events.events[1].first, u"legend_scan_result"_s);
        EXPECT_EQ(std::get<qint64>(m_events.last(u"legend_scan_result"_s, u"rows"_s)), 0);
        EXPECT_EQ(m_events.events[2].first, u"legend_scan_failed"_s);
        EXPECT_EQ(std::get<QString>(m_events.last(u"legend_scan_failed"_s, u"reason"_s)),
                  wireText(c.problem));
    }
}

TEST_F(LegendScanCubitTest, TwoRowsOfOneNewCodeMakeOneCustomColour)
{
    // The first two rows are unread and need settling, 310 is new to the kit and 311 is already in
    // it.
    auto &scan = checking(
        {{"status", "ok"},
         {"scanId", "s1"},
         {"rows", {rowJson("?", "check"), rowJson("?", "check"), rowJson("310"), rowJson("311")}}});
    // The codes " x12" and "X12 " are equal once trimmed and compared without case. The first
    // settled row decides the spelling and the name, so the colour becomes "x12" named "First".
    scan.settleWithNewColor(0, {u" x12"_s, u"First"_s, 0xFF00FF00});
    scan.settleWithNewColor(1, {u"X12 "_s, u"Second"_s, {}});
    EXPECT_EQ(m_events.count(u"legend_scan_row_fixed"_s), 2);
    EXPECT_EQ(std::get<QString>(m_events.last(u"legend_scan_row_fixed"_s, u"how"_s)), u"custom"_s);

    const auto added = test::runTask(scan.add());
    settle();
    ASSERT_TRUE(added);
    // Four rows give two added colours: the two settled rows share one, 310 is the other, and 311
    // was there before.
    EXPECT_EQ(added->colors, 2);
    ASSERT_EQ(m_custom->customColors().size(), 1);
    const ColorCodeItem made = m_custom->customColors()[0];
    EXPECT_EQ(made.colorCode, u"x12"_s);
    EXPECT_EQ(made.colorName, u"First"_s);
    EXPECT_THAT(kitColors(), Contains(made.colorId));
    EXPECT_THAT(kitColors(), Contains(u"310"_s));
    EXPECT_EQ(std::get<qint64>(m_events.last(u"legend_scan_applied"_s, u"added"_s)), 2);
    // Fixed counts the rows settled by hand, not the colours they led to, so it is 2 although one
    // custom colour was made.
    EXPECT_EQ(std::get<qint64>(m_events.last(u"legend_scan_applied"_s, u"fixed"_s)), 2);
    ASSERT_EQ(outcomes().size(), 1);
    EXPECT_EQ(Json::parse(outcomes()[0].body.toStdString())["result"], "added");

    // leaving after the add reports nothing more; undo takes the colours off
    scan.leave();
    EXPECT_EQ(m_events.count(u"legend_scan_closed"_s), 0);
    // Undo takes the custom colour and 310 off the kit and leaves 311, which the scan had not
    // added.
    test::runTask(added->undo());
    settle();
    EXPECT_THAT(kitColors(), ElementsAre(u"311"_s));
    EXPECT_EQ(m_events.count(u"legend_scan_undone"_s), 1);
    EXPECT_EQ(m_custom->customColors().size(), 1); // the custom colour stays
}

TEST_F(LegendScanCubitTest, SavesOneSymbolPerColourUnlessSymbolsAreOff)
{
    Json first = rowJson("310");
    first["symbol"] = {{"char", "A"}, {"mark", nullptr}};
    Json second = rowJson("310");
    second["symbol"] = {{"char", "B"}, {"mark", nullptr}};
    Json inKit = rowJson("311");
    inKit["symbol"] = {{"char", "C"}, {"mark", nullptr}};
    // Two rows for 310 carry different symbols, A and B, and the row for 311 belongs to a colour
    // already in the kit.
    const Json body{{"status", "ok"}, {"rows", {first, second, inKit}}};

    const auto added = test::runTask(checking(body).add());
    ASSERT_TRUE(added);
    // The first row of a colour wins, so 310 keeps A and B is dropped. A colour that was already
    // in the kit still gets its symbol, which makes 2 symbols for one added colour.
    EXPECT_EQ(added->symbols, 2);
    const KitSymbols stored = test::runTask(m_symbols->read(m_kitId));
    EXPECT_EQ(stored.value(u"310"_s), (KitSymbol{1, u"A"_s, {}, {}}));
    EXPECT_EQ(stored.value(u"311"_s), (KitSymbol{3, u"C"_s, {}, {}}));
    // Takes 310 off the kit again, so that the second scan has a colour to add; with nothing to
    // add, add would return no result.
    test::runTask(added->undo());
    settle();

    const auto withoutSymbols = test::runTask(checking(body, false).add());
    ASSERT_TRUE(withoutSymbols);
    EXPECT_EQ(withoutSymbols->symbols, 0);
}

TEST_F(LegendScanCubitTest, NothingToAddGoesBackToTheCheck)
{
    // 311 is already in the kit and the marked row has not been settled, so neither row yields a
    // colour.
    auto &scan = checking(
        {{"status", "ok"}, {"scanId", "s"}, {"rows", {rowJson("311"), rowJson("?", "check")}}});
    EXPECT_FALSE(test::runTask(scan.add()));
    const auto *shown = std::get_if<LegendScanChecking>(&scan.state());
    ASSERT_TRUE(shown);
    // The flag has to be cleared on this path too, because edits are refused while it is set.
    EXPECT_FALSE(shown->adding);
    EXPECT_THAT(outcomes(), IsEmpty());
    EXPECT_EQ(m_events.count(u"legend_scan_applied"_s), 0);
}

TEST_F(LegendScanCubitTest, LeavingReportsClosedOnceAndOnlyWithAScanId)
{
    auto &scan = checking({{"status", "ok"}, {"scanId", "s"}, {"rows", {rowJson("310")}}});
    scan.leave();
    // The second call finds the scan already closed, so neither the event nor the outcome is sent
    // twice.
    scan.leave();
    EXPECT_EQ(m_events.count(u"legend_scan_closed"_s), 1);
    EXPECT_EQ(std::get<QString>(m_events.last(u"legend_scan_closed"_s, u"step"_s)), u"check"_s);
    ASSERT_EQ(outcomes().size(), 1);
    EXPECT_EQ(Json::parse(outcomes()[0].body.toStdString())["result"], "closed");

    auto &withoutId = checking({{"status", "ok"}, {"rows", {rowJson("310")}}});
    withoutId.leave();
    // The one outcome is still that of the first scan: the client keeps its requests, and an
    // answer without a scan id leaves nothing to report an outcome for.
    EXPECT_EQ(outcomes().size(), 1);
    // 312 is not in the kit, so this add really succeeds, which shows that a successful add
    // without a scan id sends no outcome either.
    auto &added = checking({{"status", "ok"}, {"rows", {rowJson("312")}}});
    EXPECT_TRUE(test::runTask(added.add()));
    EXPECT_EQ(outcomes().size(), 1);
}

TEST_F(LegendScanCubitTest, AFailingAddRecovers)
{
    auto &scan = checking(
        {{"status", "ok"}, {"scanId", "s"}, {"rows", {rowJson("310"), rowJson("?", "check")}}});
    scan.settleWithNewColor(1, {u"Q1"_s, {}, {}});
    // The trigger blocks updates of the kit but not the saving of a custom colour, so the add
    // fails halfway through.
    exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN "
         u"SELECT RAISE(ABORT, 'disk full'); END"_s);
    const test::LogCapture log;
    EXPECT_FALSE(test::runTask(scan.add()));
    EXPECT_TRUE(scan.addFailed());
    const auto *shown = std::get_if<LegendScanChecking>(&scan.state());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->adding);
    EXPECT_THAT(log.errors(), Contains(testing::Truly([](const QString &line) {
                    return line.startsWith(u"Legend scan colours could not be added: "_s);
                })));
    // The colour for Q1 was saved before the kit update failed, and it is not taken back.
    EXPECT_EQ(m_custom->customColors().size(), 1);
    // The scan stays open after the failure, so the same rows can be added again without a new
    // photo.
    EXPECT_FALSE(scan.isFinished());

    // Add runs again and makes no second custom colour for the same code
    exec(u"DROP TRIGGER refuse"_s);
    // The second run finds the custom colour left by the first one and uses it, so the count stays
    // at 1.
    test::runTask(scan.add());
    settle();
    EXPECT_FALSE(scan.addFailed());
    EXPECT_EQ(m_custom->customColors().size(), 1);
}

TEST_F(LegendScanCubitTest, EditsAreRefusedWhileAdding)
{
    auto &scan = checking({{"status", "ok"}, {"rows", {rowJson("310"), rowJson("312")}}});
    // The task starts running on the call and is not awaited yet, which gives the test a chance to
    // edit while the add is under way.
    auto adding = scan.add();
    const auto *shown = std::get_if<LegendScanChecking>(&scan.state());
    ASSERT_TRUE(shown);
    // How far the add gets before it first suspends is not fixed here, so the refusal is checked
    // only if it is still running.
    if (shown->adding) {
        const auto review = shown->review;
        scan.toggle(0);
        EXPECT_EQ(std::get<LegendScanChecking>(scan.state()).review, review);
    }
    // The add has to finish before teardown destroys the cubit it works on. Its result also shows
    // that the refused edit did not disturb it.
    EXPECT_TRUE(test::runTask(std::move(adding)));
}

} // namespace
} // namespace dazz
