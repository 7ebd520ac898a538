/*
 * Runs ImageUploadsService from picture file to stored object, against a backend that listens on a
 * local port. The fixture signs up two accounts and writes one noisy JPEG; serviceFor() builds a
 * service that acts for one of them, and statusOf() then asks the backend directly whether an
 * object can be fetched. Outcomes are read from three places: the returned address or exception,
 * the analytics event names and the captured log. Services of one test share the client, the clock
 * and the analytics manager, so their events land in the same list.
 */
#include "services/photos/image_uploads_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include "account_api.h"
#include "backend_context.h"
#include "backend_fixture.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "photo_routes.h"
#include "photo_test_support.h"
#include "run_task.h"
#include "services/analytics_manager.h"

using namespace Qt::StringLiterals;
using dazz::test::runTask;
using testing::HasSubstr;

namespace dazz {
namespace {

// The upload service against the stand-in backend's photo store, over the real HTTP client.
class ImageUploadsServiceTest : public testing::Test
{
protected:
    ImageUploadsServiceTest()
        : m_api(m_backend)
        , m_analytics(m_events, m_clock)
    {
        // Keeps the requests to the local backend from being sent through a proxy configured on
        // the machine.
        m_network.setProxy(QNetworkProxy::NoProxy);
        test::useFastPasswordHashing(m_backend);
        m_alice = m_api.signUp("alice@example.com");
        m_bob = m_api.signUp("bob@example.com");
        m_picture = m_dir.filePath(u"picture.jpg"_s);
        test::writeNoisyJpeg(m_picture, 900, 600);
    }

    std::unique_ptr<ImageUploadsService> serviceFor(const test::AccountApi::Account &account)
    {
        const QString token = QString::fromStdString(account.idToken);
        // The token is captured by value, so the source stays valid after this function returns
        // and gives the same token on every request.
        PhotoTokenSource tokens = [token] { return test::fixedToken(token); };
        return std::make_unique<ImageUploadsService>(m_client,
                                                     std::move(tokens),
                                                     ClientHeadersSource{},
                                                     m_clock,
                                                     m_backend.baseUrl(),
                                                     m_analytics);
    }

    // Cuts the base address off and fetches the rest, so the url must begin with the backend's
    // baseUrl(). It returns 0 when no HTTP answer came at all, which no expected status can be
    // confused with.
    int statusOf(const QString &url)
    {
        httplib::Client http("127.0.0.1", m_backend.port());
        const std::string path = url.mid(m_backend.baseUrl().size()).toStdString();
        const auto result = http.Get(path.c_str());
        return result ? result->status : 0;
    }

    static PhotoUploadException failure(QCoro::Task<QString> task)
    {
        return test::uploadFailure(std::move(task));
    }

    // The order of these members matters: m_api is built from m_backend, m_client from m_network
    // and m_clock, and m_analytics from m_events and m_clock, so the sources have to be declared
    // first.
    test::BackendFixture m_backend;
    test::AccountApi m_api;
    test::AccountApi::Account m_alice;
    test::AccountApi::Account m_bob;
    test::FakeClock m_clock;
    QNetworkAccessManager m_network;
    NetworkHttpClient m_client{m_network, m_clock};
    test::EventNames m_events;
    AnalyticsManager m_analytics;
    QTemporaryDir m_dir;
    QString m_picture;
    test::LogCapture m_log;
};

TEST_F(ImageUploadsServiceTest, StoresPhotoAndThumbnailWithRisingProgress)
{
    const auto service = serviceFor(m_alice);
    std::vector<double> progress;
    const QString url = runTask(service->compressAndUploadImageFile(
        m_picture, [&progress](double p) { progress.push_back(p); }));

    EXPECT_TRUE(url.startsWith(m_backend.baseUrl() + u"/photos/"_s
                               + QString::fromStdString(m_alice.uid) + u'/'))
        << url.toStdString();
    EXPECT_EQ(statusOf(url), 200);
    // Dropping the four characters of ".jpg" and adding "_t.jpg" gives the thumbnail's address:
    // a.jpg becomes a_t.jpg.
    EXPECT_EQ(statusOf(url.chopped(4) + u"_t.jpg"_s), 200);
    // An assertion rather than an expectation, because the lines below index into the vector. Two
    // fixed steps, 0.1 and 0.3, come before the values that follow the transfer up to 1.0.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress[0], 0.1);
    EXPECT_EQ(progress[1], 0.3);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress[2], 0.3);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_THAT(m_events.names, testing::ElementsAre(u"hetzner_photo_uploaded"_s));
}

TEST_F(ImageUploadsServiceTest, OneStorageRefusalRefreshesTheAddressesOnce)
{
    const auto service = serviceFor(m_alice);
    // One PUT is answered with 403 and later ones normally, so the upload has to recover with new
    // addresses and log a single warning.
    backend::scriptNextStoragePuts(m_backend.context(), 403, 1);
    const QString url = runTask(service->compressAndUploadImageFile(m_picture));
    EXPECT_EQ(statusOf(url), 200);
    EXPECT_EQ(m_log.lines(LogLevel::Warning)
                  .filter(u"Photo upload URL rejected, requesting new ones"_s)
                  .size(),
              1);
}

TEST_F(ImageUploadsServiceTest, StorageAnswersOtherThan200Fail)
{
    struct Case
    {
        int status;
        int refreshes;
    };

    // A 403 is worth one try with new addresses, and a second refusal ends the upload. Other
    // statuses fail at once, even 201, because only 200 counts as stored.
    for (const Case c : {Case{403, 1}, Case{201, 0}, Case{500, 0}}) {
        SCOPED_TRACE(c.status);
        m_log.clear();
        m_events.names.clear();
        // The count of 100 is far above what one upload sends, so the try after a refresh is
        // refused as well.
        backend::scriptNextStoragePuts(m_backend.context(), c.status, 100);
        const auto service = serviceFor(m_alice);
        const PhotoUploadException e = failure(service->compressAndUploadImageFile(m_picture));
        EXPECT_THAT(e.stage().toStdString(), testing::StartsWith("put"));
        EXPECT_EQ(e.status(), c.status);
        EXPECT_EQ(m_log.lines(LogLevel::Warning).filter(u"URL rejected"_s).size(), c.refreshes);
        EXPECT_THAT(m_log.errors().join(u'\n').toStdString(),
                    HasSubstr("Hetzner photo upload failed: PhotoUploadException: put"));
        EXPECT_THAT(m_events.names, testing::ElementsAre(u"hetzner_photo_upload_failed"_s));
    }
    backend::scriptNextStoragePuts(m_backend.context(), 200, 0);
}

TEST_F(ImageUploadsServiceTest, PictureThatDoesNotDecodeFailsAsCompress)
{
    const QString text = m_dir.filePath(u"notes.jpg"_s);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const auto service = serviceFor(m_alice);
    const PhotoUploadException e = failure(service->compressAndUploadImageFile(text));
    // The stage names the step that failed, so a file that cannot be decoded is told apart from a
    // storage failure, whose stage starts with "put".
    EXPECT_EQ(e.stage(), u"compress"_s);
    EXPECT_THAT(e.cause().value_or(QString()).toStdString(), HasSubstr("Unsupported image format"));
}

TEST_F(ImageUploadsServiceTest, AServiceGoneWhileEncodingSendsNothing)
{
    auto service = serviceFor(m_alice);
    // A QCoro task starts running when it is called, not when it is awaited. The upload is
    // therefore already under way and suspended when reset() destroys its service, and it must
    // notice that on resuming. It ends with an Error but leaves no failure event and no error
    // line, since an abandoned upload is not a failed one.
    QCoro::Task<QString> upload = service->compressAndUploadImageFile(m_picture);
    service.reset();
    EXPECT_THROW(runTask(std::move(upload)), Error);
    EXPECT_TRUE(m_events.names.empty());
    EXPECT_TRUE(m_log.lines(LogLevel::Error).isEmpty());
}

TEST_F(ImageUploadsServiceTest, OnlyTheOwnerReleasesAPhoto)
{
    const auto alice = serviceFor(m_alice);
    const auto bob = serviceFor(m_bob);
    const QString url = runTask(alice->compressAndUploadImageFile(m_picture));

    // A refused release does not throw: runTask returns normally, and the refusal shows in the
    // warning and in the photo still being served.
    runTask(bob->releasePhotoNow(url));
    EXPECT_THAT(m_log.lines(LogLevel::Warning),
                testing::Contains(u"Photo release refused, another account owns "_s + url));
    EXPECT_EQ(statusOf(url), 200);

    runTask(alice->releasePhotoNow(url));
    EXPECT_EQ(statusOf(url), 404);
    EXPECT_EQ(statusOf(url.chopped(4) + u"_t.jpg"_s), 404);
    EXPECT_TRUE(m_log.errors().isEmpty()) << m_log.errors().join(u'\n').toStdString();
}

} // namespace
} // namespace dazz
