// Kit check: the client's request and failures, reading answers, the state of one check with
// its re-checks and retries, and the editor's cover check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "log_capture.h"
#include "models/project.h"
#include "repos/auth_client.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "services/analytics_sink.h"
#include "services/kit_check/kit_check_api.h"
#include "services/kit_check/kit_check_cubit.h"
#include "services/kit_check/kit_cover_check.h"
#include "services/kit_check/kit_texts.h"
#include "utils/http_client.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

// Error cases pass no body, since their outcome hangs on the status alone.
HttpResponse kitCheckAnswer(int status, const QByteArray &body = {})
{
    return HttpResponse{status, {}, body, {}};
}

HttpResponse answerOf(const Json &body)
{
    return kitCheckAnswer(200, QByteArray::fromStdString(body.dump()));
}

// The level is free text, so tests can also send levels the reader does not know.
Json match(const char *id, const char *level, double score)
{
    return {{"projectId", id}, {"level", level}, {"score", score}};
}

// The counts are fixed, and 40 and 1 come back in the expected events as checked=40 preparing=1.
// The check id is Json and not text so that a test can send null.
Json body(Json matches, Json checkId = "c1")
{
    return {{"checkId", std::move(checkId)},
            {"checked", 40},
            {"withoutPhoto", 3},
            {"preparing", 1},
            {"matches", std::move(matches)}};
}

// Each event as one line: "name key=value ...", in the order sent.
class EventLines final : public AnalyticsSink
{
public:
    void start() override {}

    // Turns an event into one comparable line, so a test pins the name, the values and the order
    // of the parameters with a single string.
    void track(QString name, AnalyticsParameters parameters) override
    {
        QString line = name;
        for (const auto &[key, value] : parameters) {
            line += u' ' + key + u'=';
            // The variant is written by the type it holds. Booleans need a branch of their own,
            // because QString::number would write them as digits.
            std::visit(
                [&line](const auto &v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, QString>)
                        line += v;
                    else if constexpr (std::is_same_v<V, bool>)
                        line += v ? u"true"_s : u"false"_s;
                    else
                        line += QString::number(v);
                },
                value);
        }
        lines.append(line);
    }

    QCoro::Task<> flush() override { co_return; }

    // Matches by prefix, so an event name alone finds its lines whatever parameters follow.
    QStringList named(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

    QStringList lines;
};

// Tests steer the services through the members below. The callbacks read them when called, so a
// change made after a client or cubit was built still takes effect.
class KitCheckTest : public testing::Test
{
protected:
    // Builds a new client per call, but all of them share m_http, so the requests of a whole test
    // add up in one list.
    std::shared_ptr<KitCheckApi> api()
    {
        return std::make_shared<KitCheckApi>(
            m_http,
            m_clock,
            u"https://backend.test"_s,
            [this]() -> QCoro::Task<std::optional<QString>> {
                // The co_return below makes this a coroutine, so the error reaches whoever awaits
                // the token and is not thrown at the call.
                if (m_tokenError)
                    throw AuthException(u"network-request-failed"_s);
                // An empty token stands for nobody being signed in, which is a different case from
                // the error above.
                co_return std::optional<QString>(m_token);
            },
            []() -> QCoro::Task<QString> { co_return u"1.9.1+125"_s; });
    }

    // The services hold pointers to fixture members and callbacks bound to the fixture, so a cubit
    // made from them has to end before the fixture does.
    KitCheckServices services()
    {
        KitCheckServices s;
        s.api = api();
        s.projectById = [this](const QString &id) -> std::optional<Project> {
            // Not a KitCheckException, so it stands for an error the check does not expect.
            if (m_lookupThrows)
                throw std::runtime_error("the kit list is gone");
            for (const Project &kit : m_kits) {
                if (kit.documentID() == id)
                    return kit;
            }
            // Ids outside A, B and C, such as "gone" in the cases below, are kits the user does
            // not hold.
            return std::nullopt;
        };
        s.analytics = &m_analytics;
        s.clock = &m_clock;
        s.encode = [this](QString path) -> QCoro::Task<QByteArray> {
            // Noted before the possible failure, so m_encoded lists attempts, not successes.
            m_encoded.append(path);
            // The ending chooses the failure, so a test asks for an unreadable picture just by
            // naming one.
            if (path.endsWith(u".broken"_s))
                throw std::runtime_error("not a picture");
            co_return QByteArray("JPEG:") + path.toUtf8();
        };
        return s;
    }

    // Runs one check and folds both outcomes into a value. Exceptions of other types pass through
    // and fail the test.
    std::variant<KitCheckAnswer, KitCheckFailure> checkAnswering(HttpResponse response)
    {
        // The response is copied into the handler, which stays installed after this function has
        // returned.
        m_http.setHandler([response](const HttpRequest &) { return response; });
        try {
            return test::runTask(
                api()->check("jpeg", KitCheckSource::Drop, std::nullopt, std::nullopt));
        } catch (const KitCheckException &e) {
            return e.failure();
        }
    }

    // Runs the event loop until the check's answer or failure is shown.
    static void settle(const KitCheckCubit &cubit)
    {
        // Bounded to 50 rounds, so it also returns when the request is left unanswered. Some tests
        // rely on that to let a check get as far as its request while it stays in progress.
        for (int i = 0; i < 50 && std::holds_alternative<KitCheckInProgress>(cubit.state()); ++i)
            QCoreApplication::processEvents();
    }

    static Project kit(const char *id, const char *name = "Kit")
    {
        return Project(
            DrillType::Square,
            FullOrPartialDrillType::Full,
            ProjectStatusTypes::Started,
            {.documentID = QString::fromUtf8(id), .projectName = QString::fromUtf8(name)});
    }

    // Keeps the order of the matches, as the order is part of what the tests compare. A project
    // without an id shows up as an empty string.
    static QStringList ids(const QList<KitMatch> &matches)
    {
        QStringList found;
        for (const KitMatch &m : matches)
            found.append(m.project.documentID().value_or(QString()));
        return found;
    }

    QString sentQuery(std::size_t index) const
    {
        return m_http.requests().at(index).url.query(QUrl::FullyEncoded);
    }

    test::ScriptedHttpClient m_http;
    test::FakeClock m_clock;
    EventLines m_events;
    // Holds on to m_events and m_clock, so it has to be declared after them: members are built in
    // this order and destroyed in reverse.
    AnalyticsManager m_analytics{m_events, m_clock};
    std::optional<QString> m_token = u"tok"_s;
    bool m_tokenError = false;
    bool m_lookupThrows = false;
    QList<Project> m_kits{kit("A"), kit("B"), kit("C")};
    QStringList m_encoded;
    test::LogCapture m_log;
};

TEST_F(KitCheckTest, SendsTheJpegWithTwoHeadersAndTheQueryInOrder)
{
    // The order is source, exclude, parent, platform, version, and an absent value leaves its key
    // out instead of sending it empty. Values are fully encoded: "kit 1/ä" becomes
    // kit%201%2F%C3%A4, the "&" in "c&1" becomes %26 so that it cannot start a new parameter, and
    // the plus in the version becomes %2B because a bare one may be read as a space.
    const struct
    {
        KitCheckSource source;
        std::optional<QString> exclude;
        std::optional<QString> parent;
        QByteArray query;
    } cases[] = {
        {KitCheckSource::SearchIcon,
         std::nullopt,
         std::nullopt,
         "source=search_icon&platform=windows&version=1.9.1%2B125"},
        {KitCheckSource::Editor,
         u"kit 1/ä"_s,
         std::nullopt,
         "source=editor&exclude=kit%201%2F%C3%A4&platform=windows&version=1.9.1%2B125"},
        {KitCheckSource::Paste,
         std::nullopt,
         u"c&1"_s,
         "source=paste&parent=c%261&platform=windows&version=1.9.1%2B125"},
        {KitCheckSource::Drop,
         u"k"_s,
         u"p"_s,
         "source=drop&exclude=k&parent=p&platform=windows&version=1.9.1%2B125"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        m_http.setHandler([](const HttpRequest &) { return answerOf(body(Json::array())); });
        test::runTask(api()->check("JPEG", c.source, c.exclude, c.parent));
        const HttpRequest &sent = m_http.requests().back();
        EXPECT_EQ(sent.method, HttpMethod::Post);
        EXPECT_EQ(sent.url.host(), u"backend.test"_s);
        EXPECT_EQ(sent.url.path(), u"/api/kit-check"_s);
        // Compared in encoded form; a decoded query would hide the difference between a %26 and a
        // real separator.
        EXPECT_EQ(sent.url.query(QUrl::FullyEncoded).toLatin1(), c.query);
        EXPECT_EQ(sent.body, "JPEG");
        EXPECT_EQ(sent.timeout, KitCheckApi::kTimeout);
        // The whole header list is compared, so an extra header fails as well as a missing one.
        EXPECT_EQ(sent.headers,
                  (HttpHeaders{{"authorization", "Bearer tok"}, {"content-type", "image/jpeg"}}));
    }
}

TEST_F(KitCheckTest, EachFailureEndsAsOneKind)
{
    // A null warning means that nothing at all may be logged: a refused picture and a reached
    // limit are ordinary outcomes. The other statuses are logged with their number. 204 is among
    // them, although it is a success status, because it brings no answer.
    const struct
    {
        const char *name;
        HttpResponse response;
        KitCheckFailure failure;
        const char *warning;
    } cases[] = {
        {"400", kitCheckAnswer(400), KitCheckFailure::BadImage, nullptr},
        {"413", kitCheckAnswer(413), KitCheckFailure::BadImage, nullptr},
        {"415", kitCheckAnswer(415), KitCheckFailure::BadImage, nullptr},
        {"429", kitCheckAnswer(429), KitCheckFailure::TooMany, nullptr},
        {"500", kitCheckAnswer(500), KitCheckFailure::Unavailable, "Kit check answered 500"},
        {"401", kitCheckAnswer(401), KitCheckFailure::Unavailable, "Kit check answered 401"},
        {"204", kitCheckAnswer(204), KitCheckFailure::Unavailable, "Kit check answered 204"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A capture per case, so a line logged by one status cannot satisfy the next.
        const test::LogCapture log;
        const auto result = checkAnswering(c.response);
        ASSERT_TRUE(std::holds_alternative<KitCheckFailure>(result));
        EXPECT_EQ(std::get<KitCheckFailure>(result), c.failure);
        if (c.warning)
            EXPECT_THAT(log.lines(LogLevel::Warning), ElementsAre(QString::fromUtf8(c.warning)));
        else
            EXPECT_THAT(log.all(), IsEmpty());
    }
    EXPECT_EQ(KitCheckException(KitCheckFailure::TooMany).textForm(),
              u"KitCheckException(tooMany)"_s);
}

TEST_F(KitCheckTest, NoTokenTokenErrorsAndNoAnswer)
{
    // nobody signed in: nothing sent, nothing logged
    m_token.reset();
    // If the check gave an answer, std::get would throw and fail the test. An empty 200 would also
    // end as Unavailable, so the two checks that follow are what show that the request was never
    // sent.
    EXPECT_EQ(std::get<KitCheckFailure>(checkAnswering(kitCheckAnswer(200))),
              KitCheckFailure::Unavailable);
    EXPECT_THAT(m_http.requests(), IsEmpty());
    EXPECT_THAT(m_log.all(), IsEmpty());

    m_token = u"tok"_s;
    // A token is set as well, so the failure can come only from the error.
    m_tokenError = true;
    EXPECT_EQ(std::get<KitCheckFailure>(checkAnswering(kitCheckAnswer(200))),
              KitCheckFailure::Unavailable);
    ASSERT_EQ(m_log.errors().size(), 1);
    EXPECT_THAT(m_log.errors()[0].toStdString(), HasSubstr("Kit check failed: "));
    // The token must not reach the log. Since "tok" is searched as a substring, the message may
    // not contain the word "token" either.
    EXPECT_THAT(m_log.errors()[0].toStdString(), testing::Not(HasSubstr("tok")));
    m_tokenError = false;

    // The return type is spelled out because the body only throws and leaves nothing to deduce it
    // from.
    m_http.setHandler([](const HttpRequest &) -> std::optional<HttpResponse> {
        throw NetworkError(u"refused"_s, QNetworkReply::ConnectionRefusedError);
    });
    try {
        test::runTask(api()->check("j", KitCheckSource::Drop, std::nullopt, std::nullopt));
        ADD_FAILURE() << "a refused connection gave an answer";
    } catch (const KitCheckException &e) {
        EXPECT_EQ(e.failure(), KitCheckFailure::Offline);
    }

    // no answer within the total deadline
    m_http.setHandler({});
    // With no handler the request stays open. A QCoro task starts running when it is called, so
    // the request is already under way when the clock jumps.
    auto late = api()->check("j", KitCheckSource::Drop, std::nullopt, std::nullopt);
    m_clock.advance(KitCheckApi::kTimeout);
    try {
        test::runTask(std::move(late));
        ADD_FAILURE() << "the check ended without the deadline";
    } catch (const KitCheckException &e) {
        EXPECT_EQ(e.failure(), KitCheckFailure::Offline);
    }
    // Still the one error from the token: neither way of being offline adds another.
    EXPECT_EQ(m_log.errors().size(), 1);
}

TEST_F(KitCheckTest, UnreadableAnswersFailWholeAsUnavailable)
{
    // One bad match spoils the whole answer; nothing is shown in part. A missing list and a null
    // one fail alike, a number written as text is not accepted, and 1e300 is a valid number but
    // does not fit the count.
    const struct
    {
        const char *body;
        const char *error;
    } cases[] = {
        {R"({"checkId":"c","checked":1,"withoutPhoto":0,"preparing":0})", "\"matches\" is not"},
        {R"({"checked":1,"withoutPhoto":0,"preparing":0,"matches":null})", "\"matches\" is not"},
        {R"({"checked":1,"withoutPhoto":0,"preparing":0,"matches":[{"level":"strong","score":1}]})",
         "\"projectId\" is not text"},
        {R"({"checked":1,"withoutPhoto":0,"preparing":0,"matches":[{"level":"weak","projectId":"a"}]})",
         "\"score\" is not a number"},
        {R"({"checked":1,"withoutPhoto":0,"preparing":0,"matches":[7]})", "not an object"},
        {R"({"checked":1,"withoutPhoto":null,"preparing":0,"matches":[]})",
         "\"withoutPhoto\" is not a number"},
        {R"({"checked":"1","withoutPhoto":0,"preparing":0,"matches":[]})",
         "\"checked\" is not a number"},
        {R"({"checked":1,"withoutPhoto":0,"matches":[]})", "\"preparing\" is not a number"},
        {R"({"checkId":5,"checked":1,"withoutPhoto":0,"preparing":0,"matches":[]})",
         "\"checkId\" is not text"},
        {R"({"checked":1e300,"withoutPhoto":0,"preparing":0,"matches":[]})", "out of range"},
        {R"([1])", "not an object"},
        {"not json", "kit check answer"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const test::LogCapture log;
        EXPECT_EQ(std::get<KitCheckFailure>(checkAnswering(kitCheckAnswer(200, c.body))),
                  KitCheckFailure::Unavailable);
        // Exactly one error per answer, and it names the field or the reason, so the log alone
        // tells what was wrong.
        ASSERT_EQ(log.errors().size(), 1);
        EXPECT_THAT(
            log.errors()[0].toStdString(),
            testing::AllOf(HasSubstr("Kit check answer could not be read: "), HasSubstr(c.error)));
    }
}

TEST_F(KitCheckTest, ReadsTheAnswer)
{
    // Matches with an unknown, null or missing level are passed over, and this happens before the
    // other fields are read: the second one has no score and still does no harm. Compare the
    // failing cases above, where the level is known and a missing score is an error.
    const Json answerBody = {{"checkId", nullptr},
                             {"checked", 12.9},
                             {"withoutPhoto", 3},
                             {"preparing", 0},
                             {"matches",
                              {match("A", "exact", 0.9),
                               {{"level", nullptr}, {"projectId", "x"}},
                               {{"projectId", "y"}, {"score", 2}},
                               match("B", "possible", 0.4),
                               {{"projectId", "C"}, {"level", "weak"}, {"score", 7}}}}};
    const auto result = checkAnswering(answerOf(answerBody));
    ASSERT_TRUE(std::holds_alternative<KitCheckAnswer>(result));
    const auto &read = std::get<KitCheckAnswer>(result);
    EXPECT_EQ(read.checkId, std::nullopt);
    // The fraction is cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(read.checked, 12);
    EXPECT_EQ(read.withoutPhoto, 3);
    EXPECT_EQ(read.preparing, 0);
    // The order of the answer is kept, and a score is taken as it comes, even 7, with no clamping.
    EXPECT_THAT(read.matches,
                ElementsAre(KitCheckMatch{u"B"_s, KitCheckLevel::Possible, 0.4},
                            KitCheckMatch{u"C"_s, KitCheckLevel::Weak, 7.0}));
}

TEST_F(KitCheckTest, GroupsMatchesAndTakesTheLevelFromTheFirstCloseOne)
{
    // Strong and possible matches form the close group in the order of the answer, and the level
    // is that of the first of them, not the best: possible 0.5 before strong 0.8 gives "possible".
    // The top score is taken from the first match as sent, before kits not held are dropped, so
    // "gone" at 0.95 still supplies it while the level comes from B.
    const struct
    {
        const char *name;
        Json matches;
        QStringList close;
        QStringList weak;
        const char *level;
        const char *topScore;
    } cases[] = {
        {"none", Json::array(), {}, {}, "none", nullptr},
        {"weak, strong, possible",
         {match("A", "weak", 0.2), match("B", "strong", 0.8), match("C", "possible", 0.5)},
         {u"B"_s, u"C"_s},
         {u"A"_s},
         "strong",
         "0.2"},
        {"possible before strong",
         {match("C", "possible", 0.5), match("B", "strong", 0.8)},
         {u"C"_s, u"B"_s},
         {},
         "possible",
         "0.5"},
        {"a dropped strong keeps its top score",
         {match("gone", "strong", 0.95), match("B", "possible", 0.5), match("A", "weak", 0.1)},
         {u"B"_s},
         {u"A"_s},
         "possible",
         "0.95"},
        {"only kits not held", {match("gone", "strong", 0.95)}, {}, {}, "none", "0.95"},
        {"only weak", {match("A", "weak", 0.3)}, {}, {u"A"_s}, "none", "0.3"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_events.lines.clear();
        m_http.setHandler([&c](const HttpRequest &) { return answerOf(body(c.matches)); });
        // Constructing the cubit already starts the first check.
        KitCheckCubit cubit(u"/tmp/shot.png"_s, services(), KitCheckSource::Paste);
        settle(cubit);
        const auto *done = std::get_if<KitCheckDone>(&cubit.state());
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->picture, u"/tmp/shot.png"_s);
        EXPECT_EQ(ids(done->matches), c.close);
        EXPECT_EQ(ids(done->weakMatches), c.weak);
        EXPECT_EQ(kitCheckLevelName(done->level()), QString::fromUtf8(c.level));
        EXPECT_THAT(done->sameAnswers, IsEmpty());
        // Each match carries the id of the check that found it, so that a later answer about it
        // can name that check.
        for (const KitMatch &m : done->matches + done->weakMatches)
            EXPECT_EQ(m.checkId, u"c1"_s);
        // The fake clock never moves here, hence ms=0. The top score sits between the time and the
        // check id, and is left out when the answer held no matches.
        QString result = u"kit_check_result source=paste level="_s + QString::fromUtf8(c.level)
                         + u" checked=40 preparing=1 ms=0"_s;
        if (c.topScore)
            result += u" top_score="_s + QString::fromUtf8(c.topScore);
        result += u" check_id=c1"_s;
        // Just one start and one result, so a doubled event would fail too.
        EXPECT_THAT(m_events.lines, ElementsAre(u"kit_check_started source=paste"_s, result));
    }
}

TEST_F(KitCheckTest, FailuresBecomeErrorStates)
{
    // The reason is the name of the failure as it appears in the event. In the last case the
    // server would answer 200, but the encoder fails first, so that response is never used.
    const struct
    {
        const char *name;
        QString picture;
        HttpResponse response;
        KitCheckFailure failure;
        const char *reason;
        const char *logged;
    } cases[] = {
        {"limit", u"a.png"_s, kitCheckAnswer(429), KitCheckFailure::TooMany, "tooMany", nullptr},
        {"refused",
         u"a.png"_s,
         kitCheckAnswer(415),
         KitCheckFailure::BadImage,
         "badImage",
         nullptr},
        {"unreadable picture",
         u"a.broken"_s,
         kitCheckAnswer(200),
         KitCheckFailure::BadImage,
         "badImage",
         "Kit check picture could not be read: "},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const test::LogCapture log;
        m_events.lines.clear();
        // The request list is shared by the cases, so "nothing sent" can only be told from the
        // difference.
        const std::size_t sentBefore = m_http.requests().size();
        m_http.setHandler([&c](const HttpRequest &) { return c.response; });
        KitCheckCubit cubit(c.picture, services(), KitCheckSource::Drop);
        settle(cubit);
        // The error state keeps the picture, which is what a retry has to work from.
        EXPECT_EQ(cubit.state(), KitCheckState(KitCheckError{c.picture, c.failure}));
        EXPECT_EQ(m_events.lines.last(),
                  u"kit_check_failed source=drop reason="_s + QString::fromUtf8(c.reason));
        if (c.logged) {
            ASSERT_EQ(log.lines(LogLevel::Warning).size(), 1);
            EXPECT_THAT(log.lines(LogLevel::Warning)[0].toStdString(), HasSubstr(c.logged));
            EXPECT_EQ(m_http.requests().size(), sentBefore); // nothing sent
        }
    }
}

TEST_F(KitCheckTest, AnUnexpectedErrorEndsTheSpinnerAsUnavailable)
{
    // The request itself succeeds; the error comes later, when the match is looked up among the
    // kits.
    m_lookupThrows = true;
    m_http.setHandler(
        [](const HttpRequest &) { return answerOf(body({match("A", "strong", 1)})); });
    KitCheckCubit cubit(u"a.png"_s, services(), KitCheckSource::Drop);
    settle(cubit);
    // An error of any other kind must still leave the in-progress state, or the view would wait
    // for ever.
    EXPECT_EQ(cubit.state(),
              KitCheckState(KitCheckError{u"a.png"_s, KitCheckFailure::Unavailable}));
    // logged, and reported to crash reporting (which logs too until one is installed)
    ASSERT_FALSE(m_log.errors().isEmpty());
    EXPECT_THAT(m_log.errors()[0].toStdString(), HasSubstr("the kit list is gone"));
    EXPECT_EQ(m_events.lines.last(), u"kit_check_failed source=drop reason=unavailable"_s);
}

TEST_F(KitCheckTest, OnlyTheNewestOpenCheckCounts)
{
    // a second check started before the first answered: only the second is shown and sent
    m_http.setHandler({});
    {
        KitCheckCubit cubit(u"a.png"_s, services(), KitCheckSource::Paste);
        // There is no handler, so this returns with the check still in progress. It only lets the
        // request go out, which the next assertion confirms.
        settle(cubit);
        ASSERT_EQ(m_http.pendingCount(), 1);
        // A retry does not wait for the running check, so two requests are now open.
        cubit.retry();
        settle(cubit);
        ASSERT_EQ(m_http.pendingCount(), 2);
        m_http.release(answerOf(body({match("A", "strong", 0.9)})));
        settle(cubit);
        EXPECT_TRUE(std::holds_alternative<KitCheckDone>(cubit.state()));
        // Both checks announced their start, but the overtaken one reports no result.
        EXPECT_EQ(m_events.named(u"kit_check_started"_s).size(), 2);
        EXPECT_EQ(m_events.named(u"kit_check_result"_s).size(), 1);
    }

    // a failure after close: no state, no event
    m_events.lines.clear();
    KitCheckCubit closed(u"a.png"_s, services(), KitCheckSource::Paste);
    // Lets the request get under way before closing, so that the failure arrives for a check that
    // really was open.
    settle(closed);
    closed.close();
    m_http.release(kitCheckAnswer(500));
    // settle() would not help here, because the state is meant to stay in progress.
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::holds_alternative<KitCheckInProgress>(closed.state()));
    EXPECT_THAT(m_events.lines, ElementsAre(u"kit_check_started source=paste"_s));
    closed.retry(); // closed: nothing starts
    EXPECT_EQ(m_events.lines.size(), 1);
}

TEST_F(KitCheckTest, AStaleCheckSendsNothing)
{
    // the picture is still being encoded when a newer check starts: the older one never posts
    std::optional<std::coroutine_handle<>> parked;
    auto s = services();

    // Suspends without fail and hands its handle to the test, which can then let the encoder
    // finish at a moment of its choosing.
    struct Park
    {
        std::optional<std::coroutine_handle<>> *slot;

        bool await_ready() const noexcept { return false; }

        void await_suspend(std::coroutine_handle<> h) const noexcept { *slot = h; }

        void await_resume() const noexcept {}
    };

    int calls = 0;
    // Only the first call parks; the one for the crop finishes at once. The captured locals are
    // declared before the cubit and so outlive it.
    s.encode = [&parked, &calls](QString) -> QCoro::Task<QByteArray> {
        if (calls++ == 0)
            co_await Park{&parked};
        co_return QByteArray("JPEG");
    };
    m_http.setHandler([](const HttpRequest &) { return answerOf(body(Json::array())); });
    KitCheckCubit cubit(u"a.png"_s, std::move(s), KitCheckSource::Paste);
    // A filled handle shows that the constructor ran straight through to the encoder, and that the
    // first check is now held there.
    ASSERT_TRUE(parked);
    cubit.checkCropped(u"crop.png"_s);
    settle(cubit);
    // This request is the crop's; the first check has not posted anything.
    EXPECT_EQ(m_http.requests().size(), 1);
    // The older check carries on after its encoding and has to notice, before posting, that it was
    // overtaken.
    parked->resume();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_http.requests().size(), 1);
    EXPECT_EQ(pictureOf(cubit.state()), u"crop.png"_s);
}

TEST_F(KitCheckTest, CropsAndRetriesCarryTheirParents)
{
    // Requests are numbered from 0 over the whole test: here 0 is the first check, 1 the failed
    // crop, 2 its retry and 3 the second crop.
    const auto parentOf = [this](std::size_t index) {
        return QUrlQuery(m_http.requests().at(index).url).queryItemValue(u"parent"_s);
    };
    // Needed beside parentOf(), because queryItemValue gives an empty string both for a missing
    // key and for an empty value.
    const auto hasParent = [this](std::size_t index) {
        return QUrlQuery(m_http.requests().at(index).url).hasQueryItem(u"parent"_s);
    };
    Json nextId = "root";
    int status = 200;
    // Captures by reference, so setting nextId or status later changes what the next request is
    // answered with.
    m_http.setHandler([&](const HttpRequest &) {
        return status == 200 ? answerOf(body(Json::array(), nextId)) : kitCheckAnswer(status);
    });

    KitCheckCubit cubit(u"first.png"_s, services(), KitCheckSource::SearchIcon);
    settle(cubit);
    EXPECT_FALSE(hasParent(0));

    // a crop is a child of the root; a failed crop retried stays a child
    nextId = "child";
    status = 500;
    cubit.checkCropped(u"crop1.png"_s);
    settle(cubit);
    EXPECT_EQ(parentOf(1), u"root"_s);
    EXPECT_EQ(cubit.state(),
              KitCheckState(KitCheckError{u"crop1.png"_s, KitCheckFailure::Unavailable}));
    status = 200;
    // A retry repeats the last check with its picture and its parent, not the first one.
    cubit.retry();
    settle(cubit);
    EXPECT_EQ(parentOf(2), u"root"_s);
    EXPECT_EQ(m_encoded.last(), u"crop1.png"_s); // encoded anew
    // a second crop still starts from the root, not from the child
    cubit.checkCropped(u"crop2.png"_s);
    settle(cubit);
    EXPECT_EQ(parentOf(3), u"root"_s);
    // The first picture is kept apart from the one being shown, so crops do not replace it.
    EXPECT_EQ(cubit.firstPicture(), u"first.png"_s);
    EXPECT_EQ(pictureOf(cubit.state()), u"crop2.png"_s);

    // a first check without a check id: its crop goes without a parent and becomes the root
    nextId = nullptr;
    status = 500;
    KitCheckCubit second(u"first.png"_s, services(), KitCheckSource::SearchIcon);
    settle(second);
    second.retry(); // a failed first check retried: still no parent
    status = 200;
    settle(second);
    second.retry();
    settle(second);
    // Set before c.png is checked, so that its answer carries the first id this cubit receives and
    // d.png can name it.
    nextId = "new-root";
    second.checkCropped(u"c.png"_s);
    settle(second);
    second.checkCropped(u"d.png"_s);
    settle(second);
    // Counted from the end because the first cubit's requests come before: n-5 is the first check,
    // n-4 and n-3 its two retries, n-2 is c.png and n-1 is d.png.
    const std::size_t n = m_http.requests().size();
    EXPECT_FALSE(hasParent(n - 5));
    EXPECT_FALSE(hasParent(n - 4));
    EXPECT_FALSE(hasParent(n - 3));
    EXPECT_FALSE(hasParent(n - 2)); // the crop of a root without an id
    EXPECT_EQ(parentOf(n - 1), u"new-root"_s);
}

TEST_F(KitCheckTest, SameKitAnswersAndActions)
{
    m_http.setHandler([](const HttpRequest &) {
        return answerOf(body({match("A", "strong", 0.9), match("B", "possible", 0.5)}));
    });
    KitCheckCubit cubit(u"a.png"_s, services(), KitCheckSource::Drop);
    cubit.logAction(u"crop"_s); // still in progress
    settle(cubit);
    // A copy, not a reference, because the answers below change the state and the matches are
    // compared with it afterwards.
    const KitCheckDone before = std::get<KitCheckDone>(cubit.state());
    m_events.lines.clear();

    // The second match is B, the possible one, so its level differs from that of the whole check.
    cubit.answerSameKit(before.matches[1], true);
    cubit.answerSameKit(before.matches[1], true); // the same answer again: nothing
    // A changed answer replaces the earlier one and is sent again.
    cubit.answerSameKit(before.matches[1], false);
    // An empty project leaves no entry in sameAnswers, which is keyed by the kit's id, and no
    // event.
    cubit.answerSameKit(KitMatch{Project::createEmptyProject(ProjectStatusTypes::Started),
                                 KitCheckLevel::Possible,
                                 0.5,
                                 std::nullopt},
                        true);
    cubit.logAction(u"compare"_s);

    const auto &after = std::get<KitCheckDone>(cubit.state());
    // One entry for B with the last answer. The two different answers were both sent as events,
    // but only the newer one is kept.
    EXPECT_EQ(after.sameAnswers, (QHash<QString, bool>{{u"B"_s, false}}));
    EXPECT_EQ(after.matches, before.matches);
    EXPECT_EQ(after.level(), KitCheckLevel::Strong);
    // Five calls leave three lines. Feedback carries the level of the match, here possible, while
    // an action carries the level of the whole check, here strong from A.
    EXPECT_THAT(
        m_events.lines,
        ElementsAre(u"kit_check_feedback answer=same level=possible score=0.5 check_id=c1"_s,
                    u"kit_check_feedback answer=not_same level=possible score=0.5 check_id=c1"_s,
                    u"kit_check_action action=compare level=strong check_id=c1"_s));
}

TEST_F(KitCheckTest, TheEditorsCoverCheckWalksToTheFirstStrongKitHeld)
{
    // The walk goes through the answer in order, skips strong kits that are not held and stops at
    // the first match that is not strong. So a possible or weak match in front hides the strong B,
    // while "gone" at 0.99 is stepped over and B is found. The event still takes its top score
    // from the first match, held or not.
    const struct
    {
        const char *name;
        HttpResponse response;
        const char *found;
        const char *lastEvent;
    } cases[] = {
        {"possible before strong",
         answerOf(body({match("A", "possible", 0.5), match("B", "strong", 0.9)})),
         nullptr,
         "kit_check_result source=editor level=possible checked=40 preparing=1 ms=0 top_score=0.5 "
         "check_id=c1"},
        {"a strong kit not held is passed over",
         answerOf(body({match("gone", "strong", 0.99), match("B", "strong", 0.9)})),
         "B",
         "kit_check_result source=editor level=strong checked=40 preparing=1 ms=0 top_score=0.99 "
         "check_id=c1"},
        {"weak first",
         answerOf(body({match("A", "weak", 0.2), match("B", "strong", 0.9)})),
         nullptr,
         "kit_check_result source=editor level=none checked=40 preparing=1 ms=0 top_score=0.2 "
         "check_id=c1"},
        {"limit", kitCheckAnswer(429), nullptr, "kit_check_failed source=editor reason=tooMany"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_events.lines.clear();
        m_http.setHandler([&c](const HttpRequest &) { return c.response; });
        KitCoverCheck checker(services());
        const auto found = test::runTask(checker.strongMatchFor(u"cover.png"_s, u"self"_s));
        if (c.found) {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->project.documentID(), QString::fromUtf8(c.found));
            EXPECT_EQ(found->level, KitCheckLevel::Strong);
            EXPECT_EQ(found->checkId, u"c1"_s);
        } else {
            EXPECT_FALSE(found);
        }
        // The kit being edited is excluded by the request, so it cannot come back as its own
        // match.
        EXPECT_EQ(QUrlQuery(m_http.requests().back().url).queryItemValue(u"exclude"_s), u"self"_s);
        EXPECT_EQ(m_events.lines.first(), u"kit_check_started source=editor"_s);
        EXPECT_EQ(m_events.lines.last(), QString::fromUtf8(c.lastEvent));
    }
}

TEST_F(KitCheckTest, TheEditorsCheckOfAnUndecodableFileIsNone)
{
    const QTemporaryDir dir;
    // The name ends in .jpg although the content is no picture, so the ending alone must not be
    // enough for the encoder.
    const QString path = dir.filePath(u"cover.jpg"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    // Closed so that the bytes are on disk before the encoder opens the file.
    file.close();
    auto s = services();
    s.encode = {}; // the real encoder
    KitCoverCheck checker(std::move(s));
    // A failure gives an empty result, the same as no match; only the event and the log tell the
    // two apart.
    EXPECT_FALSE(test::runTask(checker.strongMatchFor(path, std::nullopt)));
    EXPECT_THAT(m_http.requests(), IsEmpty());
    // The reason for a file that cannot be decoded is written bad_image here, whereas the cubit's
    // events write badImage.
    EXPECT_EQ(m_events.lines.last(), u"kit_check_failed source=editor reason=bad_image"_s);
    ASSERT_EQ(m_log.lines(LogLevel::Warning).size(), 1);
    EXPECT_THAT(m_log.lines(LogLevel::Warning)[0].toStdString(),
                HasSubstr("Kit cover check failed: "));

    // Without a check id the parameter is left out of the line, not sent empty.
    checker.logFeedback(KitMatch{kit("A"), KitCheckLevel::Strong, 0.9, std::nullopt}, false);
    // An action takes its level and check id from the match passed in, and carries no score.
    checker.logAction(u"open"_s, KitMatch{kit("A"), KitCheckLevel::Strong, 0.9, u"c9"_s});
    EXPECT_THAT(m_events.lines.mid(m_events.lines.size() - 2),
                ElementsAre(u"kit_check_feedback answer=not_same level=strong score=0.9"_s,
                            u"kit_check_action action=open level=strong check_id=c9"_s));
}

TEST(KitCheckEnabledTest, IsOffWithoutFlags)
{
    // Null flags are allowed and mean that the feature is off.
    EXPECT_FALSE(kitCheckEnabled(nullptr));
}

TEST(KitCheckTextsTest, TheDetailsLineWritesTheSizeAsTheDesktopDoes)
{
    // a wishlist item: no drill type at the end
    struct Case
    {
        const char *language;
        PictureDimensions size;
        QString line;
    };

    // Whole numbers are written without a decimal part and 40.5 keeps its own. The unit follows
    // the language, so the same 20 × 86 inches end in "in" or "Zoll".
    const Case cases[] = {
        {"en", PictureDimensions(20, 86, SizeMeasureUnit::Inch), u"20 × 86 in · Dotty"_s},
        {"en", PictureDimensions(40.5, 50, SizeMeasureUnit::Cm), u"40.5 × 50 cm · Dotty"_s},
        {"de", PictureDimensions(20, 86, SizeMeasureUnit::Inch), u"20 × 86 Zoll · Dotty"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto l10n = lookupAppLocalizations(QString::fromLatin1(c.language));
        // The kit has a drill type, but as a wishlist item its line must not show it. The shop is
        // stored with spaces around it and appears trimmed.
        const Project kit(DrillType::Square,
                          FullOrPartialDrillType::Full,
                          ProjectStatusTypes::Started,
                          {.isWishList = true, .dimensions = c.size, .obtainedFrom = u" Dotty "_s});
        EXPECT_EQ(kitDetailsLine(*l10n, kit), std::optional<QString>(c.line));
    }
}

} // namespace
} // namespace dazz
