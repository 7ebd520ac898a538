/*
 * Checks how a photo is cropped to a kit's proportions, from the ratio arithmetic and the pixel
 * cutting up to the editor widget and the pages around it. The page tests write real PNG files,
 * wait until the picture is decoded, drive the widgets with synthetic clicks and keys, and read
 * the outcome from a callback in which an empty optional means cancelled. The editor tests step
 * the animation clock by hand, so the delayed move to the middle can be looked at or interrupted
 * at chosen moments. There a zero step has to follow the input before time is advanced.
 */
#include "desktop/photos/kit_photo_crop.h"

#include <utility>

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/kit_check/kit_check_crop_page.h"
#include "desktop_test_support.h"
#include "l10n/locale_service.h"
#include "run_task.h"
#include "services/photos/picture_crop.h"
#include "stepping_animation_driver.h"
#include "widgets/crop_editor.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

// The ratio has no direction: 40 × 50 and 50 × 40 both give 50 / 40 = 1.25, whatever the unit. A
// missing or zero side gives no ratio, which the crop page takes as a free frame. 1.25 is exact in
// binary, so plain equality is enough.
TEST(KitPhotoAspectRatioTest, LongerSideOverShorterOrFree)
{
    const struct
    {
        std::optional<PictureDimensions> dimensions;
        std::optional<double> expected;
    } cases[] = {
        {PictureDimensions(40, 50), 1.25},
        {PictureDimensions(50, 40, SizeMeasureUnit::Inch), 1.25},
        {PictureDimensions(40, std::nullopt), std::nullopt},
        {PictureDimensions(40, 0), std::nullopt},
        {std::nullopt, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.dimensions ? c.dimensions->toString().toStdString() : "none");
        EXPECT_EQ(kitPhotoAspectRatio(c.dimensions), c.expected);
    }
}

// The temporary directory is shared with other programs and earlier runs, so a listing means
// something only when compared with one taken before.
QStringList kitCheckFiles()
{
    return QDir::temp().entryList({u"kit_check_*.png"_s}, QDir::Files);
}

class KitCheckCropPageTest : public testing::Test
{
protected:
    KitCheckCropPageTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
    }

    ~KitCheckCropPageTest() override
    {
        // Files that were already there when the fixture was built are left alone; only what
        // appeared since is removed.
        for (const QString &name : kitCheckFiles()) {
            if (!m_before.contains(name))
                QFile::remove(QDir::temp().filePath(name));
        }
    }

    // The size is part of the name, so a second picture of the same size in one test overwrites
    // the first.
    QString picture(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path =
            m_dir.filePath(u"photo_%1x%2.png"_s.arg(size.width()).arg(size.height()));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Returns a page whose picture is already decoded, so a caller may dereference cropRect() at
    // once. The result callback holds a pointer to the fixture, so the page must go before the
    // fixture does; the tests keep it in a local variable.
    std::unique_ptr<KitCheckCropPage> page(QSize size, std::optional<double> ratio)
    {
        KitCheckCropRequest request;
        request.file = picture(size);
        request.aspectRatio = ratio;
        auto shown = std::make_unique<KitCheckCropPage>(
            request, m_locale, [this](std::optional<QString> file) { m_results.append(file); });
        QSignalSpy loaded(shown.get(), &KitCheckCropPage::pictureLoaded);
        shown->resize(900, 700);
        shown->show();
        // a small picture may be decoded before the spy was made
        if (!shown->editor()->hasImage()) {
            EXPECT_TRUE(loaded.wait());
        }
        return shown;
    }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    QTemporaryDir m_dir;
    // Filled during member initialisation, before a test body can write a crop, so it is the
    // baseline for both the clean-up and the count of new files.
    QStringList m_before = kitCheckFiles();
    QList<std::optional<QString>> m_results;
};

// The ratio is turned to suit the photo, and the frame is the largest one that fits. For 300 × 400
// it is 300 × 375, for 400 × 300 it is 375 × 300, and a square photo gets the landscape form, 300
// × 240.
TEST_F(KitCheckCropPageTest, KitProportionsTurnWithThePhoto)
{
    const struct
    {
        QSize photo;
        std::optional<double> ratio;
        std::optional<double> frame; // width / height
    } cases[] = {
        {{300, 400}, 1.25, 1 / 1.25}, // portrait: 1.25 times as tall as wide
        {{400, 300}, 1.25, 1.25},
        {{300, 300}, 1.25, 1.25},
        {{400, 300}, std::nullopt, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.width() << "x" << c.photo.height());
        const auto shown = page(c.photo, c.ratio);
        const QRectF frame = *shown->editor()->cropRect();
        if (c.frame) {
            EXPECT_NEAR(frame.width() / frame.height(), *c.frame, 1e-9);
            // One side has to equal the photo's; without this check a smaller frame of the right
            // shape would pass.
            EXPECT_TRUE(frame.width() == c.photo.width() || frame.height() == c.photo.height());
        } else {
            EXPECT_EQ(frame, QRectF(QPointF(0, 0), QSizeF(c.photo))) << "free: the whole picture";
        }
    }
}

// The longer side sets the scale: 2048 / 4000 = 0.512, and 1000 × 0.512 = 512.
TEST_F(KitCheckCropPageTest, WideCropBecomesAPngOfAtMost2048AndADoubleConfirmWritesOnce)
{
    const auto shown = page({4000, 1000}, std::nullopt);
    // A QCoro task runs as soon as it is called, up to its first suspension. Both confirmations
    // are therefore begun before either is waited for, as with a quick double click.
    auto first = shown->confirm();
    auto second = shown->confirm();
    EXPECT_FALSE(shown->confirmButton()->isEnabled()) << "disabled while the crop is written";
    runTask(std::move(first));
    runTask(std::move(second));
    // The second confirmation has to end without calling back. This is an ASSERT because the lines
    // below index the list.
    ASSERT_EQ(m_results.size(), 1);
    ASSERT_TRUE(m_results[0]);
    EXPECT_TRUE(QFileInfo(*m_results[0]).fileName().startsWith(u"kit_check_"_s));
    EXPECT_EQ(QImage(*m_results[0]).size(), QSize(2048, 512));
    EXPECT_EQ(kitCheckFiles().size(), m_before.size() + 1);
}

TEST_F(KitCheckCropPageTest, CancelGivesNothingAndResetRestoresTheFrame)
{
    const auto shown = page({400, 300}, std::nullopt);
    shown->editor()->setCropRect(QRectF(10, 10, 50, 50));
    QTest::mouseClick(shown->findChild<QPushButton *>(u"cropReset"_s), Qt::LeftButton);
    EXPECT_EQ(*shown->editor()->cropRect(), QRectF(0, 0, 400, 300));
    QTest::mouseClick(shown->findChild<QPushButton *>(u"cropCancel"_s), Qt::LeftButton);
    // One entry holding an empty optional shows that cancelling was reported; an empty list would
    // mean the callback never ran.
    ASSERT_EQ(m_results.size(), 1);
    EXPECT_EQ(m_results[0], std::nullopt);
}

// A free frame over a 400 × 300 picture in a 440 × 340 editor: the picture fills the area
// inside the 20-pixel padding at zoom 1, so a widget pixel is a picture pixel.
class CropEditorSettleTest : public testing::Test
{
protected:
    // With the padding of 20, a picture point (x, y) starts out at widget point (x + 20, y + 20).
    // The mouse positions in these tests are worked out from that.
    CropEditorSettleTest()
    {
        m_editor.resize(440, 340);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        m_editor.setImage(picture);
        m_editor.show();
    }

    // Drags the frame's right edge from its middle by dx.
    void dragRightEdge(double dx)
    {
        // Picture point (400, 150), the middle of the right edge. It holds only while the frame is
        // the whole picture and the view is neither zoomed nor moved, so call reset() before a
        // second drag.
        const QPoint edge(420, 170);
        QTest::mousePress(&m_editor, Qt::LeftButton, {}, edge);
        // The move covers half the way and the release the rest, so the position of the release
        // has to count as well.
        QTest::mouseMove(&m_editor, edge + QPoint(int(dx / 2), 0));
        QTest::mouseRelease(&m_editor, Qt::LeftButton, {}, edge + QPoint(int(dx), 0));
        m_driver.step(0); // the settling registers with the animation timer
    }

    SteppingAnimationDriver m_driver;
    QWidget m_window;
    // Declared after m_window and so destroyed before it. In the other order the window would
    // delete its child, which is a member and not a heap object.
    CropEditor m_editor{CropEditorSettings{}, &m_window};
};

TEST_F(CropEditorSettleTest, AReleasedFrameWaitsThenMovesToTheMiddle)
{
    // The release at widget x 220 is picture x 200.
    dragRightEdge(-200); // the frame is the left half of the picture
    ASSERT_EQ(m_editor.cropRect(), QRectF(0, 0, 200, 300));
    EXPECT_TRUE(m_editor.isSettling());

    // Settling has a waiting phase and a moving phase: nothing has moved at 390, the view is on
    // its way at 490, and it has arrived by 690.
    m_driver.step(390);
    EXPECT_EQ(m_editor.pan(), QPointF()) << "still settling";
    m_driver.step(100);
    EXPECT_GT(m_editor.pan().x(), 0) << "moving";
    EXPECT_LT(m_editor.pan().x(), 100);
    m_driver.step(200);
    EXPECT_FALSE(m_editor.isSettling());

    // the half fills the area's height already: no zoom, only moved to the middle
    EXPECT_DOUBLE_EQ(m_editor.zoom(), 1.0);
    // The frame's middle was at widget x 20 + 100 = 120 and the area's middle is at 220, hence a
    // pan of 100. Vertically it was at 170 already.
    EXPECT_EQ(m_editor.pan(), QPointF(100, 0));
    const QRectF shown = m_editor.pictureToWidget().mapRect(*m_editor.cropRect());
    EXPECT_NEAR(shown.center().x(), 220, 1e-9);
    EXPECT_NEAR(shown.center().y(), 170, 1e-9);
    EXPECT_EQ(m_editor.cropRect(), QRectF(0, 0, 200, 300)) << "the crop stays";
}

TEST_F(CropEditorSettleTest, ZoomsInOnASmallFrameUpToTheLargestZoom)
{
    m_editor.setCropRect(QRectF(100, 100, 60, 75));
    // the right edge, at picture x 160, by 20 pixels: 80 × 75
    QTest::mousePress(&m_editor, Qt::LeftButton, {}, QPoint(180, 157));
    QTest::mouseMove(&m_editor, QPoint(190, 157));
    QTest::mouseRelease(&m_editor, Qt::LeftButton, {}, QPoint(200, 157));
    m_driver.step(0);
    ASSERT_EQ(m_editor.cropRect(), QRectF(100, 100, 80, 75));
    m_driver.step(400);
    m_driver.step(200);
    // The width would allow 400 / 80 = 5, but the height only 300 / 75 = 4, and the smaller factor
    // wins so that the whole frame stays in view.
    EXPECT_DOUBLE_EQ(m_editor.zoom(), 4.0) << "300 / 75 rows";
    QRectF shown = m_editor.pictureToWidget().mapRect(*m_editor.cropRect());
    EXPECT_NEAR(shown.center().x(), 220, 1e-9);
    EXPECT_NEAR(shown.center().y(), 170, 1e-9);
    EXPECT_NEAR(shown.height(), 300, 1e-9);

    m_editor.setCropRect(QRectF(100, 100, 10, 10));
    // The view is zoomed and moved by now, so the edge is found through the editor's own mapping
    // instead of the offset of 20.
    const QPoint edge = m_editor.pictureToWidget().map(QPointF(110, 105)).toPoint();
    QTest::mousePress(&m_editor, Qt::LeftButton, {}, edge);
    QTest::mouseMove(&m_editor, edge + QPoint(10, 0));
    QTest::mouseRelease(&m_editor, Qt::LeftButton, {}, edge + QPoint(20, 0));
    m_driver.step(0);
    m_driver.step(400);
    m_driver.step(200);
    // At zoom 1 or more, a drag of 20 widget pixels leaves the frame at most about 30 pictures
    // pixels wide, which asks for 400 / 30, over 13. The limit of 8 decides.
    EXPECT_DOUBLE_EQ(m_editor.zoom(), 8.0) << "the largest zoom holds";
    shown = m_editor.pictureToWidget().mapRect(*m_editor.cropRect());
    EXPECT_NEAR(shown.center().x(), 220, 1e-9);
}

TEST_F(CropEditorSettleTest, ANewGestureOrAResetStopsTheSettling)
{
    dragRightEdge(-200);
    m_driver.step(450);
    const QPointF caught = m_editor.pan();
    QTest::mousePress(&m_editor, Qt::LeftButton, {}, QPoint(5, 5)); // outside the frame
    EXPECT_FALSE(m_editor.isSettling());
    // Together with the 450 before, this goes past the end of a settling, so one that was still
    // running would have reached a pan of 100.
    m_driver.step(300);
    EXPECT_EQ(m_editor.pan(), caught) << "the view stays where the press caught it";
    QTest::mouseRelease(&m_editor, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(m_editor.isSettling()) << "a press without a drag does not settle";

    // Puts the frame's edge back where dragRightEdge() presses.
    m_editor.reset();
    dragRightEdge(-100);
    ASSERT_TRUE(m_editor.isSettling());
    m_editor.reset();
    EXPECT_FALSE(m_editor.isSettling());
    // Had the settling gone on, the frame of 300 × 300 would have been moved by 50 to the middle.
    m_driver.step(700);
    EXPECT_DOUBLE_EQ(m_editor.zoom(), 1.0);
    EXPECT_EQ(m_editor.pan(), QPointF());
}

TEST_F(CropEditorSettleTest, TheArrowsMoveTheFrameAndWithShiftItsRightOrBottomEdge)
{
    // The steps build on each other: each expected frame starts from the one before. The driver is
    // not stepped between the keys, so the view stays at zoom 1 and ten widget pixels remain ten
    // picture pixels.
    m_editor.setCropRect(QRectF(100, 100, 100, 100));

    // each a step of ten widget pixels, a picture pixel each at zoom 1
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QRectF frame;
    } steps[] = {
        {Qt::Key_Right, {}, QRectF(110, 100, 100, 100)},
        {Qt::Key_Up, {}, QRectF(110, 90, 100, 100)},
        {Qt::Key_Left, Qt::ShiftModifier, QRectF(110, 90, 90, 100)},
        {Qt::Key_Down, Qt::ShiftModifier, QRectF(110, 90, 90, 110)},
        {Qt::Key_Left, Qt::KeypadModifier, QRectF(100, 90, 90, 110)},
    };

    for (const auto &step : steps) {
        QTest::keyClick(&m_editor, step.key, step.modifiers);
        EXPECT_EQ(m_editor.cropRect(), step.frame) << int(step.key);
    }
    EXPECT_TRUE(m_editor.isSettling()) << "a moved frame settles as after a drag";

    // the picture's edge holds the frame
    m_editor.setCropRect(QRectF(0, 0, 100, 100));
    // A step to the left would put the frame at x -10. It has to stop at 0 with its size
    // unchanged, not be cut smaller.
    QTest::keyClick(&m_editor, Qt::Key_Left);
    QTest::keyClick(&m_editor, Qt::Key_Up);
    EXPECT_EQ(m_editor.cropRect(), QRectF(0, 0, 100, 100));

    // other keys and other modifiers are the page's: Enter confirms, Ctrl+arrows are shortcuts
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
          std::pair{Qt::Key_Right, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        // A new event counts as accepted, so finding it unaccepted afterwards shows that the
        // editor passed it on. Sending it directly keeps the event at hand for that check.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&m_editor, &press);
        EXPECT_FALSE(press.isAccepted()) << int(key);
    }
    EXPECT_EQ(m_editor.cropRect(), QRectF(0, 0, 100, 100));
}

TEST(PictureCropTest, CutsTurnsAndScales)
{
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::white);
    photo.setPixel(0, 29, qRgb(255, 0, 0)); // bottom left
    photo.setPixel(0, 0, qRgb(0, 0, 255));  // top left

    // The longer side is brought down to the limit: 2400 / 4000 = 0.6 makes 3000 into 1800.
    // Smaller pictures are not enlarged. For thin strips, 2 × 0.8 = 1.6 gives 2, and 0.1 × 0.4096
    // still gives one pixel, since an image with no rows could not be saved.
    EXPECT_EQ(croppedSize({4000, 3000}, 2400), QSize(2400, 1800));
    EXPECT_EQ(croppedSize({4000, 1000}, 2048), QSize(2048, 512));
    EXPECT_EQ(croppedSize({300, 200}, 2048), QSize(300, 200));
    EXPECT_EQ(croppedSize({3000, 2}, 2400), QSize(2400, 2));
    EXPECT_EQ(croppedSize({3000, 1}, 2400), QSize(2400, 1));
    EXPECT_EQ(croppedSize({5000, 0.1}, 2048), QSize(2048, 1));

    // The third argument counts clockwise quarter turns, and the rectangle is in the coordinates
    // of the turned picture, hence 30 × 40 for a photo of 40 × 30.
    const QImage turned = cropPicture(photo, QRectF(0, 0, 30, 40), 1, 2400);
    ASSERT_EQ(turned.size(), QSize(30, 40));
    // the top row is the photo's left column read from the bottom up
    EXPECT_EQ(turned.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(29, 0), qRgb(0, 0, 255));
    // Four turns are a full circle, so the blue corner is at the top left again.
    EXPECT_EQ(cropPicture(photo, QRectF(0, 0, 40, 30), 4, 2400).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_THROW(cropPicture(photo, QRectF(50, 50, 10, 10), 0, 2400), CropOutsideError);
}

class KitPhotoCropPageTest : public testing::Test
{
protected:
    KitPhotoCropPageTest()
    {
        m_locale.install();
        m_locale.initialize();
        // 400 × 500 has the proportions of the 40 × 50 kit, so the crop frame can cover the whole
        // picture.
        QImage image(400, 500, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        m_file = m_dir.filePath(u"cover.png"_s);
        image.save(m_file);
    }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    QTemporaryDir m_dir;
    QString m_file;
    bool m_online = false;
};

// Stands in for the download. The flag is passed by pointer so that each attempt sees its current
// value. As a free function it keeps its parameters in the coroutine frame, while a lambda
// coroutine's captures would depend on the lambda staying alive. The throw reaches whoever awaits
// the task.
QCoro::Task<QString> loadOrFail(const bool *online, QString file)
{
    if (!*online)
        throw Error(u"no connection"_s);
    co_return file;
}

TEST_F(KitPhotoCropPageTest, FailureShowsRetryAndRetryOnlineShowsTheCrop)
{
    // The outer optional tells whether the callback ran at all, the inner one whether it brought a
    // file.
    std::optional<std::optional<QString>> result;
    KitPhotoCropPage page(
        u"https://photos.example.com/u/1/cover.jpg"_s,
        PictureDimensions(40, 50),
        [this](QString) { return loadOrFail(&m_online, m_file); },
        m_locale,
        [&result](std::optional<QString> file) { result = file; });
    page.resize(900, 720);
    page.show();
    settle();
    ASSERT_EQ(page.step(), KitPhotoCropPage::Step::Failed);
    EXPECT_TRUE(page.retryButton()->isVisible());
    // Only the flag changes; the retry has to call the same loader again to notice it.
    m_online = true;
    QSignalSpy steps(&page, &KitPhotoCropPage::stepChanged);
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(page.step(), KitPhotoCropPage::Step::Cropping);
    ASSERT_NE(page.cropPage(), nullptr);
    QSignalSpy loaded(page.cropPage(), &KitCheckCropPage::pictureLoaded);
    if (!page.cropPage()->editor()->hasImage()) {
        ASSERT_TRUE(loaded.wait());
    }
    const QRectF frame = *page.cropPage()->editor()->cropRect();
    EXPECT_NEAR(frame.height() / frame.width(), 1.25, 1e-9);
    EXPECT_EQ(page.cropPage()->confirmButton()->text(), u"Done"_s);

    QTest::keyClick(&page, Qt::Key_Escape);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(KitPhotoCropPageTest, Screenshots)
{
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        // Each language starts offline, so the failed step can be captured before the retry leads
        // to the crop.
        m_online = false;
        KitPhotoCropPage page(
            u"https://photos.example.com/u/1/cover.jpg"_s,
            PictureDimensions(40, 50),
            [this](QString) { return loadOrFail(&m_online, m_file); },
            m_locale,
            [](std::optional<QString>) {});
        page.resize(900, 720);
        page.show();
        settle();
        writeScreenshot(page, u"kit_photo_crop_failed"_s, language);
        m_online = true;
        QTest::mouseClick(page.retryButton(), Qt::LeftButton);
        settle();
        ASSERT_NE(page.cropPage(), nullptr);
        QSignalSpy loaded(page.cropPage(), &KitCheckCropPage::pictureLoaded);
        if (!page.cropPage()->editor()->hasImage()) {
            ASSERT_TRUE(loaded.wait());
        }
        writeScreenshot(page, u"kit_photo_crop"_s, language);
    }
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz::test
