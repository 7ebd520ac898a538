#include "widgets/photo_thumbnail.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "fake_clock.h"
#include "l10n/locale_service.h"
#include "overlays/full_screen_image.h"
#include "scripted_http_client.h"
#include "services/photos/app_image_cache.h"
#include "widgets/blurred_fill_image.h"
#include "widgets/desktop_button_spinner.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ScaledPictureSizeTest, FitsWithoutEnlarging)
{
    const struct
    {
        QSize source;
        QSize target;
        ImageFit fit;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, {400, 300}, ImageFit::Cover, {400, 300}},
        {{4000, 3000}, {100, 100}, ImageFit::Contain, {100, 75}},
        {{4000, 3000}, {100, 100}, ImageFit::Cover, {133, 100}},
        {{50, 50}, {100, 100}, ImageFit::Cover, {50, 50}},
        {{3000, 2}, {100, 100}, ImageFit::Contain, {100, 1}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height());
        EXPECT_EQ(scaledPictureSize(c.source, c.target, c.fit), c.expected);
    }
}

class PhotoThumbnailTest : public testing::Test
{
protected:
    PhotoThumbnailTest()
    {
        m_http.setHandler([this](const HttpRequest &request) -> std::optional<HttpResponse> {
            if (m_hold)
                return std::nullopt;
            const QString path = request.url.path();
            if (m_missing.contains(path))
                return HttpResponse{404, {}, {}, {}};
            return HttpResponse{200, {}, png({40, 30}), {}};
        });
    }

    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const auto &request : m_http.requests())
            paths.append(request.url.path());
        return paths;
    }

    QTemporaryDir m_dir;
    FakeClock m_clock;
    ScriptedHttpClient m_http;
    ImageCacheSettings m_settings{m_dir.filePath(u"files"_s), m_dir.filePath(u"index.json"_s)};
    QStringList m_missing;
    bool m_hold = false;
    std::unique_ptr<AppImageCacheManager> m_files =
        std::make_unique<AppImageCacheManager>(m_http, m_clock, m_settings);
    PhotoImageCache m_cache{*m_files, u"photos.example.com"_s};
};

TEST_F(PhotoThumbnailTest, MissingThumbnailShowsThePhoto)
{
    m_missing = {u"/u/1/a_t.png"_s};
    const QString url = u"https://photos.example.com/u/1/a.png"_s;
    PhotoThumbnail view(&m_cache, url);
    view.resize(20, 15);
    QSignalSpy ready(&m_cache, &ImageSource::ready);
    EXPECT_FALSE(m_cache.pixmap(url, {20, 15}, 1.0));
    ASSERT_TRUE(ready.wait());
    EXPECT_EQ(ready.first().first().toString(), url);
    const auto shown = m_cache.pixmap(url, {20, 15}, 1.0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), QSize(20, 15));
    EXPECT_EQ(view.loadState(), PhotoImageCache::LoadState::Ready);
    EXPECT_THAT(requestedPaths(), testing::ElementsAre(u"/u/1/a_t.png"_s, u"/u/1/a.png"_s));
}

TEST_F(PhotoThumbnailTest, ThumbnailIsUsedWhenPresentAndOtherHostsLoadDirectly)
{
    const QString url = u"https://photos.example.com/u/1/b.png"_s;
    QSignalSpy ready(&m_cache, &ImageSource::ready);
    m_cache.pixmap(url, {40, 30}, 2.0);
    const QString other = u"https://elsewhere.example.com/c.png"_s;
    m_cache.pixmap(other, {40, 30}, 1.0);
    while (ready.size() < 2)
        ASSERT_TRUE(ready.wait());
    EXPECT_THAT(requestedPaths(), testing::UnorderedElementsAre(u"/u/1/b_t.png"_s, u"/c.png"_s));
    EXPECT_EQ(m_cache.pixmap(url, {40, 30}, 2.0)->size(), QSize(40, 30)) << "never enlarged";
}

TEST_F(PhotoThumbnailTest, BothMissingFailsOnceWithTheCallersUrl)
{
    m_missing = {u"/u/1/d_t.png"_s, u"/u/1/d.png"_s};
    const QString url = u"https://photos.example.com/u/1/d.png"_s;
    PhotoThumbnail view(&m_cache, url);
    view.resize(20, 15);
    QSignalSpy failed(&m_cache, &PhotoImageCache::failed);
    m_cache.pixmap(url, {20, 15}, 1.0);
    if (failed.isEmpty()) { // the scripted answers may come at once
        ASSERT_TRUE(failed.wait());
    }
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().first().toString(), url);
    EXPECT_EQ(view.loadState(), PhotoImageCache::LoadState::Failed);
    EXPECT_FALSE(m_cache.pixmap(url, {20, 15}, 1.0));
    EXPECT_EQ(m_http.requests().size(), 2u) << "a failure is not retried by the views";
}

TEST_F(PhotoThumbnailTest, DecodedPicturesStayWithinTheBudget)
{
    PhotoImageCache small(*m_files, u"photos.example.com"_s, 10 * 1024);
    QSignalSpy ready(&small, &ImageSource::ready);
    for (int n = 0; n < 3; ++n)
        small.photo(
            u"https://elsewhere.example.com/%1.png"_s.arg(n), {40, 30}, 1.0, ImageFit::Contain);
    while (ready.size() < 3)
        ASSERT_TRUE(ready.wait());
    EXPECT_LE(small.usedBytes(), small.budgetBytes());
    EXPECT_GT(small.usedBytes(), 0);
}

TEST(BlurredImageTest, SpreadsAnEdgeAndKeepsFlatAreas)
{
    QImage flat(40, 10, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(80, 120, 200));
    EXPECT_EQ(blurredImage(flat, 3).pixelColor(20, 5), QColor(80, 120, 200));
    EXPECT_EQ(blurredImage(flat, 0), flat);

    // black on the left half, white on the right: grey at the edge, the far ends kept
    QImage edge(40, 10, QImage::Format_ARGB32_Premultiplied);
    edge.fill(Qt::black);
    for (int y = 0; y < 10; ++y) {
        for (int x = 20; x < 40; ++x)
            edge.setPixelColor(x, y, Qt::white);
    }
    const QImage blurred = blurredImage(edge, 3);
    EXPECT_EQ(blurred.size(), edge.size());
    EXPECT_NEAR(blurred.pixelColor(19, 5).red(), 128, 30);
    EXPECT_NEAR(blurred.pixelColor(20, 5).red(), 128, 30);
    EXPECT_LT(blurred.pixelColor(15, 5).red(), blurred.pixelColor(19, 5).red());
    EXPECT_EQ(blurred.pixelColor(0, 5).red(), 0);
    EXPECT_EQ(blurred.pixelColor(39, 5).red(), 255);
}

TEST_F(PhotoThumbnailTest, BlurredFillShowsTheSpinnerThenThePhotoOrTheErrorMark)
{
    BlurredFillImage view(m_cache);
    view.resize(120, 80);
    view.show();
    EXPECT_FALSE(view.hasPicture());
    QSignalSpy ready(&m_cache, &ImageSource::ready);
    view.setUrl(u"https://photos.example.com/u/1/cover.png"_s);
    auto *spinner = view.findChild<DesktopButtonSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    // the contained and the covering copy
    while (!view.hasPicture())
        ASSERT_TRUE(ready.wait());
    EXPECT_FALSE(spinner->isVisible());

    m_missing = {u"/u/1/gone.png"_s};
    QSignalSpy failed(&m_cache, &PhotoImageCache::failed);
    view.setUrl(u"https://photos.example.com/u/1/gone.png"_s);
    // the fake may answer before the view asks again
    if (failed.isEmpty()) {
        ASSERT_TRUE(failed.wait());
    }
    EXPECT_FALSE(view.hasPicture());
    EXPECT_FALSE(spinner->isVisible());
}

TEST_F(PhotoThumbnailTest, FullScreenPhotoZoomsPansAndIsDraggedAway)
{
    LocaleService locale{[] { return std::optional<QString>(u"en"_s); }};
    locale.install();
    locale.initialize();
    FullScreenImage view(m_cache, u"https://photos.example.com/u/1/big.png"_s, u"Sunset"_s);
    view.resize(400, 300);
    view.show();
    QSignalSpy ready(&m_cache, &ImageSource::ready);
    while (view.photoRect().isEmpty())
        ASSERT_TRUE(ready.wait());
    QSignalSpy closing(&view, &FullScreenImage::closeRequested);
    // 40 × 30 shown whole in 400 × 300
    EXPECT_EQ(view.photoRect(), QRectF(0, 0, 400, 300));
    EXPECT_EQ(view.findChild<QLabel *>(u"fullScreenImageTitle"_s)->text(), u"Sunset"_s);

    // a short drag springs back, a long one closes
    const QPoint middle(200, 150);
    QTest::mousePress(&view, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&view, middle + QPoint(0, 60));
    EXPECT_EQ(view.dismissOffset(), 60);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, middle + QPoint(0, 60));
    EXPECT_EQ(view.dismissOffset(), 0);
    EXPECT_TRUE(closing.isEmpty());

    // zoomed in, a drag pans instead; the zoom stops at 1.1 × the covering one
    QWheelEvent in(QPointF(middle),
                   view.mapToGlobal(QPointF(middle)),
                   {},
                   {0, 120 * 20},
                   Qt::NoButton,
                   {},
                   Qt::NoScrollPhase,
                   false);
    QApplication::sendEvent(&view, &in);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.1);
    QTest::mousePress(&view, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&view, middle + QPoint(0, 200));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, middle + QPoint(0, 200));
    EXPECT_TRUE(closing.isEmpty());
    EXPECT_EQ(view.dismissOffset(), 0);
    EXPECT_TRUE(view.zoomed());

    // back to the whole photo (and not below 0.8), then a long drag closes
    QWheelEvent out(QPointF(middle),
                    view.mapToGlobal(QPointF(middle)),
                    {},
                    {0, -120 * 20},
                    Qt::NoButton,
                    {},
                    Qt::NoScrollPhase,
                    false);
    QApplication::sendEvent(&view, &out);
    EXPECT_DOUBLE_EQ(view.zoom(), 0.8);
    QWheelEvent back(QPointF(middle),
                     view.mapToGlobal(QPointF(middle)),
                     {},
                     {0, 120},
                     Qt::NoButton,
                     {},
                     Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(&view, &back);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.0);
    EXPECT_FALSE(view.zoomed());
    QTest::mousePress(&view, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&view, middle + QPoint(0, -130));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, middle + QPoint(0, -130));
    EXPECT_EQ(closing.size(), 1);
}

TEST_F(PhotoThumbnailTest, OnePhotoAskedInTwoFitsAtOnceLoadsBoth)
{
    const QString url = u"https://photos.example.com/u/1/both.png"_s;
    m_hold = true;
    QSignalSpy ready(&m_cache, &ImageSource::ready);
    EXPECT_FALSE(m_cache.photo(url, {40, 20}, 1.0, ImageFit::Contain));
    EXPECT_FALSE(m_cache.photo(url, {40, 20}, 1.0, ImageFit::Cover));
    EXPECT_FALSE(m_cache.photo(url, {80, 40}, 1.0, ImageFit::Contain));
    EXPECT_EQ(m_http.pendingCount(), 1u);
    m_http.release(HttpResponse{200, {}, png({40, 30}), {}});
    while (ready.size() < 3)
        ASSERT_TRUE(ready.wait());
    EXPECT_TRUE(m_cache.photo(url, {40, 20}, 1.0, ImageFit::Contain));
    EXPECT_TRUE(m_cache.photo(url, {40, 20}, 1.0, ImageFit::Cover));
    EXPECT_TRUE(m_cache.photo(url, {80, 40}, 1.0, ImageFit::Contain));
}

} // namespace
} // namespace dazz::test
