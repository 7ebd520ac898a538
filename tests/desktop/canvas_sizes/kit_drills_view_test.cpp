/*
 * Runs the dialog that shows a kit's photo as drills, with its services replaced by functions of
 * the fixture. These record what they are asked for and answer from members such as m_kit and
 * m_photoFails, so a test sets those members before the step that reads them. open() starts the
 * dialog's coroutine on the window and lets it settle. After that the tests click buttons found by
 * object name, settle again and check what was stored, requested or shown.
 */
#include "desktop/canvas_sizes/kit_drills_view.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "canvas_page_fixture.h"
#include "desktop/canvas_sizes/canvas_closeup_page.h"
#include "desktop/canvas_sizes/canvas_step_navigator.h"
#include "desktop/canvas_sizes/desktop_canvas_sizes_dialog.h"
#include "desktop/canvas_sizes/desktop_canvas_sizes_view.h"
#include "log_capture.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {

namespace {

constexpr auto kKitDrillsViewCm = SizeMeasureUnit::Cm;

// Without dimensions the field is left untouched, which makes a kit with no size. The wish-list
// flag and the status are set from the same argument so that they agree.
Project kitWith(std::optional<PictureDimensions> dimensions, bool wishlist = false)
{
    Project::Changes fields;
    fields.documentID = u"kit-1"_s;
    fields.imageUrl = u"https://photos.example/kit-1.jpg"_s;
    fields.isWishList = wishlist;
    if (dimensions)
        fields.dimensions = *dimensions;
    return Project(DrillType::Square,
                   FullOrPartialDrillType::Full,
                   wishlist ? ProjectStatusTypes::WishList : ProjectStatusTypes::ReceivedNotStarted,
                   fields);
}

} // namespace

TEST(PickedKitDimensionsTest, TurnsThePickedSizeLikeTheKitOrThePicture)
{
    const CanvasSize picked(40, 50, kKitDrillsViewCm);
    // The kit's own shape wins over the picture's: it lies on its side, so 40 × 50 becomes 50 × 40
    // although the picture is upright.
    const PictureDimensions landscapeKit = pickedKitDimensions(
        kitWith(PictureDimensions(50, 40, kKitDrillsViewCm)), picked, 1000, 1200);
    EXPECT_EQ(landscapeKit.width(), 50);
    EXPECT_EQ(landscapeKit.height(), 40);
    // With no size on the kit, the 3000 × 2000 picture decides and the picked size is turned.
    const PictureDimensions landscapePicture =
        pickedKitDimensions(kitWith(std::nullopt), picked, 3000, 2000);
    EXPECT_EQ(landscapePicture.width(), 50);
    EXPECT_EQ(landscapePicture.height(), 40);
    // A width without a height says nothing about which way the kit lies, so the upright picture
    // decides and 40 × 50 stays as picked.
    const PictureDimensions portrait = pickedKitDimensions(
        kitWith(PictureDimensions(30, std::nullopt, kKitDrillsViewCm)), picked, 2000, 3000);
    EXPECT_EQ(portrait.width(), 40);
    EXPECT_EQ(portrait.height(), 50);
}

class KitDrillsViewTest : public test::CanvasPageTest
{
protected:
    KitDrillsViewTest()
    {
        m_window.resize(1280, 860);
        // Owned by the window, which deletes it.
        new OverlayLayer(&m_window);
        m_window.show();
    }

    // The coroutines are static functions that take their data as parameters, because a coroutine
    // keeps its parameters for as long as it runs, while the captures of a lambda go with the
    // lambda object.
    static QCoro::Task<QString> photo(KitDrillsViewTest *self, QString url)
    {
        // Recorded before the failure is thrown, so failed attempts are counted too.
        self->m_photoUrls.append(url);
        if (self->m_photoFails)
            throw Error(u"offline"_s);
        co_return u"/tmp/kit-1.jpg"_s;
    }

    static QCoro::Task<std::unique_ptr<CanvasSizesController>>
    build(KitDrillsViewTest *self, QString, Project kit)
    {
        // Sized from the kit passed in, over a picture of 900 × 600, which several checks rely on
        // being landscape.
        self->makeController(kitCanvasSize(canvasKitOf(kit)), 900, 600);
        // Hands the controller over to the view and leaves the fixture's pointer empty.
        co_return std::move(self->m_controller);
    }

    static QCoro::Task<> store(KitDrillsViewTest *self, Project kit)
    {
        self->m_stored.push_back(kit);
        // Makes the stored kit the current one, so kitById answers with the new size from now on.
        self->m_kit = kit;
        co_return;
    }

    static QCoro::Task<bool> replace(KitDrillsViewTest *self, QString)
    {
        co_return self->m_replaceWorks;
    }

    KitDrillsSources sources()
    {
        KitDrillsSources s;
        // The id is ignored, as the fixture holds a single kit.
        s.kitById = [this](const QString &) { return std::optional<Project>(m_kit); };
        s.storeKit = [this](Project kit) { return store(this, std::move(kit)); };
        s.kitPhotoFile = [this](QString url) { return photo(this, std::move(url)); };
        s.controllerFor = [this](QString path, Project kit, std::function<void()>) {
            return build(this, std::move(path), std::move(kit));
        };
        // Shows no crop page: the request and the callback are kept, so a test can look at what
        // was asked and finish the crop itself by calling m_cropDone.
        s.cropPage = [this](const CanvasCropRequest &request,
                            std::function<void(std::optional<QString>)> done) {
            m_cropRequests.push_back(request);
            m_cropDone = std::move(done);
            return new QWidget;
        };
        s.replacePhoto = [this](QString file) { return replace(this, std::move(file)); };
        return s;
    }

    // Reads m_kit at the moment of the call, so a test has to set it first. The task is kept so
    // that a test can see from isReady() that the dialog has closed.
    void open()
    {
        m_task.emplace(showDesktopKitDrills(&m_window, m_kit, sources(), m_locale));
        settle();
    }

    // Valid only while the dialog is open, since the result of findChild() is dereferenced
    // unchecked.
    KitDrillsView &view() const { return *m_window.findChild<KitDrillsView *>(); }

    QWidget m_window;
    Project m_kit = kitWith(std::nullopt);
    std::optional<QCoro::Task<>> m_task;
    QStringList m_photoUrls;
    bool m_photoFails = false;
    bool m_replaceWorks = true;
    std::vector<Project> m_stored;
    std::vector<CanvasCropRequest> m_cropRequests;
    std::function<void(std::optional<QString>)> m_cropDone;
};

TEST_F(KitDrillsViewTest, AKitWithoutASizeOpensOnTheSizesViewAndUseStoresIt)
{
    open();
    ASSERT_TRUE(view().controller());
    EXPECT_TRUE(view().isComparing());
    auto *sizes = m_window.findChild<DesktopCanvasSizesView *>();
    ASSERT_TRUE(sizes);
    auto *use = test::child<QPushButton>(*sizes, u"canvasSizeUseButton"_s);
    // The test picks nothing itself, so an enabled button means that a size is chosen from the
    // start.
    EXPECT_TRUE(use->isEnabled());
    QTest::mouseClick(use, Qt::LeftButton);
    settle();
    // Stops the test here if nothing was stored, before the element is read.
    ASSERT_EQ(m_stored.size(), 1U);
    // the 900 × 600 picture is landscape: 40×50 cm is stored 50 wide
    EXPECT_EQ(m_stored[0].dimensions()->width(), 50);
    EXPECT_EQ(m_stored[0].dimensions()->height(), 40);
    EXPECT_EQ(m_analytics.events.filter(u"action use_size"_s).size(), 1);
    EXPECT_TRUE(m_task->isReady()); // the dialog closed
}

TEST_F(KitDrillsViewTest, AKitWithASizeShowsItsCloseupAndComparesOnAPushedView)
{
    m_kit = kitWith(PictureDimensions(40, 50, kKitDrillsViewCm));
    open();
    EXPECT_FALSE(view().isComparing());
    auto *closeup = m_window.findChild<CanvasCloseupPage *>();
    ASSERT_TRUE(closeup);
    QTest::mouseClick(test::child<QPushButton>(*closeup, u"closeupCompareButton"_s),
                      Qt::LeftButton);
    settle();
    auto *navigator = m_window.findChild<CanvasStepNavigator *>();
    // The names run from the bottom view to the top one.
    EXPECT_THAT(navigator->names(), ElementsAre(u"Kit In Drills"_s, u"Canvas Sizes"_s));
    auto *sizes = m_window.findChild<DesktopCanvasSizesView *>();
    // A kit that has its size already only compares, so there is no button to store another.
    EXPECT_EQ(sizes->findChild<QPushButton *>(u"canvasSizeUseButton"_s), nullptr);
    EXPECT_TRUE(test::child<QWidget>(*sizes, u"stepBackButton"_s)->isVisible());
    // Escape takes away just the pushed view; the close-up under it goes on using the same
    // controller, which must not be disposed with the comparison.
    QTest::keyClick(sizes, Qt::Key_Escape);
    settle();
    EXPECT_THAT(navigator->names(), ElementsAre(u"Kit In Drills"_s));
    EXPECT_TRUE(view().controller() && !view().controller()->isDisposed());
}

TEST_F(KitDrillsViewTest, AFailedCropSaveSaysSoAndKeepsThePicture)
{
    m_kit = kitWith(PictureDimensions(40, 50, kKitDrillsViewCm));
    open();
    m_replaceWorks = false;
    // Kept to compare addresses later: a reloaded picture would come with another controller.
    CanvasSizesController *before = view().controller();
    auto *closeup = m_window.findChild<CanvasCloseupPage *>();
    QTest::mouseClick(test::child<QPushButton>(*closeup, u"closeupCropButton"_s), Qt::LeftButton);
    settle();
    ASSERT_EQ(m_cropRequests.size(), 1U);
    EXPECT_EQ(m_cropRequests[0].confirm, u"Save"_s);
    // 50 / 40 = 1.25: the 40 × 50 kit is cropped lying down, like the 900 × 600 picture.
    EXPECT_DOUBLE_EQ(*m_cropRequests[0].ratio, 1.25);
    int notSaved = 0;
    QObject::connect(&view(), &KitDrillsView::notSaved, [&notSaved] { ++notSaved; });
    // Empties the member before the callback runs, so the crop is finished once and a new request
    // could store its own callback meanwhile.
    std::exchange(m_cropDone, nullptr)(u"/tmp/cropped.jpg"_s);
    settle();
    EXPECT_EQ(notSaved, 1);
    EXPECT_EQ(view().controller(), before);
    const QWidget *veil = m_window.findChild<QWidget *>(u"kitDrillsVeil"_s);
    // The veil may be gone or merely hidden; both mean that the view is usable again.
    EXPECT_TRUE(!veil || !veil->isVisible());
}

TEST_F(KitDrillsViewTest, RetryAfterAFailedPhotoLoadsItAgain)
{
    test::LogCapture log;
    m_photoFails = true;
    open();
    EXPECT_TRUE(view().hasFailed());
    EXPECT_EQ(test::child<QLabel>(view(), u"kitDrillsFailed"_s)->text(),
              u"The photo couldn't be loaded. Check your connection and try again."_s);
    // Has to change before the click, as the retry asks for the photo at once.
    m_photoFails = false;
    QTest::mouseClick(test::child<QPushButton>(view(), u"kitDrillsRetry"_s), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view().hasFailed());
    // One request failed and one came from the retry.
    EXPECT_EQ(m_photoUrls.size(), 2);
    EXPECT_TRUE(view().controller());
}

// Pictures of the kit close-up for people to look at.
TEST_F(KitDrillsViewTest, WritesScreenshots)
{
    m_kit = kitWith(PictureDimensions(40, 50, kKitDrillsViewCm));
    for (const QString &language : {u"en"_s, u"de"_s}) {
        // Set before open(), so that the dialog is built in this language.
        setLanguage(language);
        for (const bool dark : {false, true}) {
            applyTheme(*qApp, dark ? appThemeDark() : appThemeLight());
            open();
            saveShot(m_window,
                     u"kit_in_drills_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s, language));
            // Closes the dialog before the next round, otherwise view() could find the old one.
            QTest::keyClick(&view(), Qt::Key_Escape);
            settle();
        }
    }
}

} // namespace dazz
