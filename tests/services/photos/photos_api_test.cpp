/*
 * Checks the upload and release calls of PhotosApi with a scripted HTTP client and a fake clock.
 * An upload is one POST that asks for targets, then one PUT for each of the two renditions, and it
 * results in the photo's public address; failures arrive as a PhotoUploadException with stage,
 * status and cause. The handler a test installs plays both backend and storage: it returns a
 * response, returns nullopt to leave a request unanswered, or throws to break the connection.
 * Requests pile up in m_http during a test, so counts cover everything sent so far.
 */
#include "services/photos/photos_api.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_clock.h"
#include "log_capture.h"
#include "photo_test_support.h"
#include "run_task.h"
#include "scripted_http_client.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using dazz::test::runTask;
using testing::HasSubstr;

namespace dazz {
namespace {

// Public addresses and upload addresses differ in host, and only the latter carry a sig= query.
// The thumbnail's path ends in _t.jpg, which is how isThumbnailPut tells the two PUTs apart.
const QByteArray kTargets = R"({
  "photo": {"url": "https://photos.example/u/p.jpg",
            "uploadUrl": "https://store.example/u/p.jpg?sig=abc",
            "uploadHeaders": {"content-type": "image/jpeg"}},
  "thumbnail": {"url": "https://photos.example/u/p_t.jpg",
                "uploadUrl": "https://store.example/u/p_t.jpg?sig=def",
                "uploadHeaders": {"content-type": "image/jpeg"}}
})";

bool isThumbnailPut(const HttpRequest &request)
{
    // path() leaves out the query, so "/u/p_t.jpg?sig=def" still ends in "_t.jpg" here.
    return request.method == HttpMethod::Put && request.url.path().endsWith(u"_t.jpg"_s);
}

class PhotosApiTest : public testing::Test
{
protected:
    // Tests keep the result in a local variable, because an upload task goes on using the object
    // until it ends.
    PhotosApi api() { return PhotosApi(m_http, tokens(), {}, m_clock, u"http://127.0.0.1:9"_s); }

    PhotoTokenSource tokens()
    {
        // Reads m_token at each call instead of copying it now, so a test can sign out by
        // resetting the member. The fixture must outlive the source.
        return [this] { return test::fixedToken(m_token); };
    }

    static PhotoRenditions renditions()
    {
        // The two sizes come back in the body of the targets request as 200000 and 40000, so
        // changing them here means changing that expected JSON.
        return {QByteArray(200'000, 'p'), QByteArray(40'000, 't'), u"image/jpeg"_s};
    }

    static PhotoUploadException failure(QCoro::Task<QString> task)
    {
        return test::uploadFailure(std::move(task));
    }

    int count(HttpMethod method) const
    {
        // A request whose handler threw is counted as well: one photo PUT and two thumbnail PUTs
        // make 3 in the retry test.
        return int(std::count_if(m_http.requests().begin(),
                                 m_http.requests().end(),
                                 [method](const HttpRequest &r) { return r.method == method; }));
    }

    // Signed in by default; an empty value means signed out.
    std::optional<QString> m_token = u"token-a"_s;
    test::FakeClock m_clock;
    test::ScriptedHttpClient m_http;
    test::LogCapture m_log;
};

TEST_F(PhotosApiTest, SendsTargetsRequestThenBothPutsWithTheirHeadersOnly)
{
    m_http.setHandler([](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (request.method == HttpMethod::Post)
            return test::jsonResponse(kTargets);
        return HttpResponse{200, {}, {}, {}};
    });
    PhotosApi photos = api();
    EXPECT_EQ(runTask(photos.upload(renditions(), {})), u"https://photos.example/u/p.jpg"_s);
    const auto &requests = m_http.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].url, QUrl(u"http://127.0.0.1:9/api/photos/uploads"_s));
    EXPECT_EQ(requests[0].body,
              R"({"contentType":"image/jpeg","size":200000,"thumbnailSize":40000})");
    for (const HttpRequest &put : {requests[1], requests[2]}) {
        EXPECT_EQ(put.method, HttpMethod::Put);
        // The comparison is exact, so the PUT carries what uploadHeaders lists and nothing more.
        // An account token sent along to the storage host would fail here.
        EXPECT_EQ(put.headers, (HttpHeaders{{"content-type", "image/jpeg"}}));
        EXPECT_FALSE(put.followRedirects);
        EXPECT_TRUE(put.onBodySent);
    }
    // Only the upload addresses contain sig=, so a log line with that text would mean that a
    // signed address was written out.
    for (const QString &line : m_log.all())
        EXPECT_THAT(line.toStdString(), testing::Not(HasSubstr("sig=")));
}

TEST_F(PhotosApiTest, ResetOnThumbnailPutResendsOnlyIt)
{
    int thumbnailTries = 0;
    m_http.setHandler([&](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (request.method == HttpMethod::Post)
            return test::jsonResponse(kTargets);
        // The counter moves only for thumbnail PUTs, since && skips it for the photo. The first
        // try sees 0 and is cut off, the second sees 1 and gets its 200.
        if (isThumbnailPut(request) && thumbnailTries++ == 0)
            throw NetworkError(u"reset"_s, QNetworkReply::RemoteHostClosedError);
        return HttpResponse{200, {}, {}, {}};
    });
    PhotosApi photos = api();
    EXPECT_EQ(runTask(photos.upload(renditions(), {})), u"https://photos.example/u/p.jpg"_s);
    EXPECT_EQ(thumbnailTries, 2);
    EXPECT_EQ(count(HttpMethod::Put), 3) << "the photo PUT is not repeated";
    EXPECT_THAT(m_log.lines(LogLevel::Warning).join(u'\n').toStdString(),
                HasSubstr("Photo put_thumbnail failed, retrying once: NetworkError"));
}

TEST_F(PhotosApiTest, TimeOutsAreNotRetried)
{
    PhotosApi photos = api();
    {
        SCOPED_TRACE("targets request");
        // QCoro tasks start running at once, so the targets request is already out when the clock
        // moves. No handler is set yet, which leaves it unanswered.
        auto task = photos.upload(renditions(), {});
        m_clock.advance(14'999ms);
        EXPECT_EQ(m_http.requests().size(), 1u);
        // Completes the 15 s limit: 14,999 ms have passed so far, and this last millisecond
        // reaches it.
        m_clock.advance(1ms);
        const PhotoUploadException e = failure(std::move(task));
        EXPECT_EQ(e.stage(), u"request_urls"_s);
        EXPECT_EQ(e.status(), std::nullopt);
        EXPECT_THAT(e.cause().value_or(QString()).toStdString(), HasSubstr("timed out"));
        // Still the one request from before, so the time-out did not lead to a second try.
        EXPECT_EQ(m_http.requests().size(), 1u);
    }
    m_http.setHandler([](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (request.method == HttpMethod::Post)
            return test::jsonResponse(kTargets);
        return std::nullopt; // storage never answers
    });
    {
        SCOPED_TRACE("PUT");
        auto task = photos.upload(renditions(), {});
        m_clock.advance(120s);
        const PhotoUploadException e = failure(std::move(task));
        // Both PUTs run into the same 120 s limit, so the test accepts either of them as the
        // reported stage.
        EXPECT_THAT(e.stage().toStdString(), testing::StartsWith("put"));
        EXPECT_EQ(e.status(), std::nullopt);
        // One PUT for each rendition. Both were sent although storage answered neither, and
        // neither was repeated.
        EXPECT_EQ(count(HttpMethod::Put), 2);
    }
}

TEST_F(PhotosApiTest, BadTargetsFailAsRequestUrls)
{
    struct Case
    {
        const char *name;
        HttpResponse answer;
        // The status the exception must carry: that of the backend's answer, even when it was 200
        // and only the body was unusable.
        std::optional<int> status;
    };

    // One answer is a refusal, the other three are 200s whose body cannot be used. The plain http
    // case changes both upload addresses, as replace() works on each occurrence, and it does so on
    // a copy because it edits in place.
    const Case cases[] = {
        {"refused", test::jsonResponse(R"({"error":{}})", 403), 403},
        {"no thumbnail",
         test::jsonResponse(R"({"photo": {"url": "https://p/x.jpg",
            "uploadUrl": "https://s/x", "uploadHeaders": {}}})"),
         200},
        {"not json", test::jsonResponse("<html>"), 200},
        {"plain http",
         test::jsonResponse(QByteArray(kTargets).replace("https://store", "http://store")),
         200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The client is shared by all cases and its list keeps growing, so each case compares with
        // the count it started from.
        const std::size_t before = m_http.requests().size();
        // The handler stays installed after this pass of the loop, so it gets its own copy of the
        // answer.
        const HttpResponse answer = c.answer;
        m_http.setHandler([answer](const HttpRequest &) { return std::optional(answer); });
        PhotosApi photos = api();
        const PhotoUploadException e = failure(photos.upload(renditions(), {}));
        EXPECT_EQ(e.stage(), u"request_urls"_s);
        EXPECT_EQ(e.status(), c.status);
        EXPECT_EQ(m_http.requests().size(), before + 1) << "no refresh, no PUT";
    }
}

TEST_F(PhotosApiTest, HeaderWithLineBreakFailsThePutBeforeSending)
{
    // The raw string keeps \r\n as JSON escapes, which become a real line break only when the
    // answer is parsed. Both renditions get the altered header, so neither PUT may go out.
    const QByteArray targets = QByteArray(kTargets).replace(
        R"("content-type": "image/jpeg"})", R"("content-type": "image/jpeg\r\nX-Injected: 1"})");
    m_http.setHandler([targets](const HttpRequest &request) -> std::optional<HttpResponse> {
        if (request.method == HttpMethod::Post)
            return test::jsonResponse(targets);
        return HttpResponse{200, {}, {}, {}};
    });
    PhotosApi photos = api();
    const PhotoUploadException e = failure(photos.upload(renditions(), {}));
    // The targets themselves were accepted, so the failure belongs to the PUT stage and not to
    // request_urls.
    EXPECT_THAT(e.stage().toStdString(), testing::StartsWith("put"));
    EXPECT_EQ(e.status(), std::nullopt);
    EXPECT_EQ(count(HttpMethod::Put), 0);
}

TEST_F(PhotosApiTest, SignedOutUploadFailsAndReleaseSendsNothing)
{
    m_token.reset();
    PhotosApi photos = api();
    const PhotoUploadException e = failure(photos.upload(renditions(), {}));
    EXPECT_EQ(e.stage(), u"request_urls"_s);
    EXPECT_EQ(e.cause(), u"signed out"_s);
    // Unlike upload, a release without a token does not throw: it logs a warning and returns.
    runTask(photos.releasePhoto(u"https://photos.example/u/p.jpg"_s));
    EXPECT_TRUE(m_http.requests().empty());
    EXPECT_THAT(m_log.lines(LogLevel::Warning),
                testing::Contains(
                    u"Photo release skipped while signed out: https://photos.example/u/p.jpg"_s));
}

TEST_F(PhotosApiTest, ReleaseLogsWhatTheBackendAnswers)
{
    struct Case
    {
        int status;
        LogLevel level;
        QString line;
    };

    const QString url = u"https://photos.example/u/p.jpg"_s;
    // Neither answer makes releasePhoto throw, so the log is where the outcome shows. A 403 is a
    // warning about ownership, a 500 an error.
    const Case cases[] = {
        {500, LogLevel::Error, u"Photo release answered 500 for "_s + url},
        {403, LogLevel::Warning, u"Photo release refused, another account owns "_s + url},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Clears the lines of the previous case, so a match below belongs to this one.
        m_log.clear();
        m_http.setHandler([&c](const HttpRequest &) {
            return std::optional(test::jsonResponse("{}", c.status));
        });
        PhotosApi photos = api();
        runTask(photos.releasePhoto(url));
        EXPECT_THAT(m_log.lines(c.level), testing::Contains(c.line));
    }
    // The last request stands for both cases, which differ only in the answer. The photo's address
    // travels in the JSON body, not in the path.
    const HttpRequest &release = m_http.requests().back();
    EXPECT_EQ(release.method, HttpMethod::Delete);
    EXPECT_EQ(release.url, QUrl(u"http://127.0.0.1:9/api/photos"_s));
    EXPECT_EQ(release.body, R"({"url":"https://photos.example/u/p.jpg"})");
}

} // namespace
} // namespace dazz
