/*
 * Runs the photos pane of a kit in a real window: the tile grid, adding photos by file, paste or
 * drop, the full-window gallery and the title questions. A fixture supplies a test repository, an
 * upload outbox, image caches and scripted answers for the pickers, and builds the pane on first
 * use. Actions that wait for a dialog are started as tasks, the dialog is answered through its
 * widgets, and the task is then run to its end. Results are read both from the widgets and from
 * what the repository and the outbox hold. Animations are stepped by hand where their course
 * matters.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "desktop/photos/desktop_photos_pane.h"
#include "desktop/photos/photo_dialogs.h"
#include "desktop/photos/photo_gallery.h"
#include "desktop/photos/photo_tiles.h"
#include "desktop_test_support.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/date_time.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "photos_test_support.h"
#include "run_task.h"
#include "services/photos/app_image_cache.h"
#include "started_task.h"
#include "stepping_animation_driver.h"
#include "widget_helpers.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz::test {
namespace {

// All records carry the same date, so it cannot tell them apart; the order the tests expect comes
// from their place in the list.
ProgressImageRecord photo(const QString &name)
{
    return ProgressImageRecord(
        u"https://photos.example.com/u/1/%1.png"_s.arg(name),
        name,
        LocalDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 0))));
}

// The document ID is fixed, so storing another result of this function acts as a change to the
// same kit.
Project kitWith(QList<ProgressImageRecord> photos)
{
    Project::Changes changes;
    changes.documentID = u"kit-1"_s;
    changes.projectName = u"Meadow"_s;
    changes.progressImages = std::move(photos);
    return Project(
        DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started, changes);
}

// A left-button drag from `from` by `by` in four moves, as a hand would.
void drag(QWidget &on, QPointF from, QPointF by)
{
    // Events are built by hand because QTest takes whole pixels, while the swipe checks compare
    // fractions of the width to within 1e-9.
    const auto send = [&on](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, on.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&on, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The moves reach a quarter, a half, three quarters and all of the way. A receiver that leaves
    // out the move which starts the gesture thus counts three quarters of the distance.
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + by * step / 4.0, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

// A free function, so that the count's address and the list live in the coroutine frame and do not
// depend on a lambda's captures.
QCoro::Task<QStringList> countedPaste(int *count, QStringList files)
{
    ++*count;
    co_return files;
}

// Tiles share what the gaps of 12 leave: (700 - 3 × 12) / 4 = 166 and (400 - 12) / 2 = 194. At
// 2400 there are 8 columns of 289.5, so the tiles grow instead of becoming more, and at 100 there
// are still two, of 44.
TEST(PhotoGridLayoutTest, ColumnsFollowTheWidth)
{
    const struct
    {
        double width;
        PhotoGridLayout expected;
    } cases[] = {
        {700, {4, 166}}, {400, {2, 194}}, {2400, {8, 2400.0 / 8 - 12 * 7 / 8.0}}, {100, {2, 44}}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(photoGridLayout(c.width).columns, c.expected.columns);
        EXPECT_DOUBLE_EQ(photoGridLayout(c.width).tileWidth, c.expected.tileWidth);
    }
}

// The window holds a navigator with its own overlay layer, and a root layer lies over the whole
// window. Members are declared in the order they depend on each other, so the outbox, the caches
// and the window are destroyed before what they refer to.
class PhotosPaneTest : public testing::Test
{
protected:
    PhotosPaneTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        m_repository.setKits({kitWith({photo(u"A"_s), photo(u"B"_s), photo(u"C"_s)})});
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new QWidget;
        layout->addWidget(m_navigator);
        m_column = new QVBoxLayout(m_navigator);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->addStretch();
        new OverlayLayer(m_navigator);
        // gallery() looks in this layer alone, so a gallery opened in the navigator's layer would
        // not be found.
        m_root = new OverlayLayer(&m_window);
        // Leaves the tiles 700 pixels inside the pane's padding, which makes four columns; the row
        // numbers in the key tests count on that.
        m_window.resize(732, 700);
        m_window.show();
        // Qt gives keyboard focus only to widgets in the active window, and many checks here ask
        // for hasFocus().
        QApplication::setActiveWindow(&m_window);
    }

    ~PhotosPaneTest() override
    {
        // The pane holds pointers to the members below, so it goes first, and settle() lets
        // pending work finish while they still exist. A test that never built a pane deletes a
        // null pointer, which does nothing.
        delete m_pane;
        settle();
    }

    // The functions read the fixture's members when they are called, so a test may change m_title
    // or m_clipboard after the pane was built. By default picking a file gives an empty result.
    PhotosPaneServices services()
    {
        PhotosPaneServices s;
        s.projects = &m_repository;
        s.outbox = &m_outbox;
        s.userId = u"alice"_s;
        s.locale = &m_locale;
        s.images = &m_images;
        s.pastedFiles = [this] { return countedPaste(&m_pastes, m_clipboard); };
        s.askTitle = [this](QWidget *, QString proposed) {
            m_proposed.append(proposed);
            return readyTask(m_title);
        };
        s.pickFile = [](QWidget *) { return readyTask(ImagePickResult{}); };
        return s;
    }

    // Builds the pane on the first call. A test that needs other services sets m_pane itself
    // beforehand, and one that deletes the pane must set m_pane to null to get a new one.
    DesktopPhotosPane &pane()
    {
        if (!m_pane) {
            m_pane =
                new DesktopPhotosPane(services(), *m_repository.projectByDocumentId(u"kit-1"_s));
            // Position 0 puts the pane above the stretch added by the constructor.
            m_column->insertWidget(0, m_pane);
            settle();
        }
        return *m_pane;
    }

    // The modification time matters because the proposed title is made from it. It can be set only
    // while the file is open.
    QString picture(const QString &name, const QDateTime &modified)
    {
        const QString path = m_photos.dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes({8, 6}));
        file.flush(); // a write flushed at close would stamp the file anew
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }

    QStringList tileIds()
    {
        QStringList ids;
        // Photo IDs are URLs, of which the last part is kept; the add tile's ID has no slash and
        // comes through whole.
        for (const PhotoTileItem &item : pane().model()->items())
            ids.append(item.id.section(u'/', -1));
        return ids;
    }

    // Null when no overlay is open and also when something other than a gallery is on top.
    GalleryPhotoViewWrapper *gallery() const
    {
        OverlayRoute *top = m_root->top();
        return top ? qobject_cast<GalleryPhotoViewWrapper *>(top->content()) : nullptr;
    }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    PhotosTestRepository m_repository;
    PhotoServicesFixture m_photos;
    PhotoOutbox m_outbox{m_photos.dir.filePath(u"outbox"_s),
                         m_photos.uploads,
                         m_repository,
                         AnalyticsManager::instance(),
                         m_photos.clock};
    ImageCacheSettings m_cacheSettings{m_photos.dir.filePath(u"cache"_s),
                                       m_photos.dir.filePath(u"cache.json"_s)};
    AppImageCacheManager m_files{m_photos.http, m_photos.clock, m_cacheSettings};
    PhotoImageCache m_images{m_files, u"photos.example.com"_s};
    QWidget m_window;
    QWidget *m_navigator = nullptr;
    QVBoxLayout *m_column = nullptr;
    OverlayLayer *m_root = nullptr;
    DesktopPhotosPane *m_pane = nullptr;
    QStringList m_clipboard;
    int m_pastes = 0;
    // An empty optional plays the user dismissing the question.
    std::optional<QString> m_title = u"Day 1"_s;
    QStringList m_proposed;
};

TEST_F(PhotosPaneTest, TilesReadAddThenNewestFirstAndOpenTheGalleryThere)
{
    EXPECT_THAT(tileIds(), ElementsAre(u"add"_s, u"C.png"_s, u"B.png"_s, u"A.png"_s));
    EXPECT_EQ(pane().tiles()->gridLayout().columns, 4) << "700 px inside the padding";
    EXPECT_FALSE(child<QLabel>(pane(), u"photosEmpty"_s)->isVisible());

    // Tiles and gallery count in opposite directions. Row 0 is the add tile and rows 1 to 3 are C,
    // B and A, while the gallery follows the stored order A, B, C. Row 2 is therefore gallery
    // index 1.
    const QRectF b = pane().tiles()->tileRect(2);
    QTest::mouseClick(pane().tiles(), Qt::LeftButton, {}, b.center().toPoint());
    settle();
    ASSERT_NE(gallery(), nullptr);
    EXPECT_EQ(gallery()->currentIndex(), 1);
    EXPECT_EQ(gallery()->shownTitle(), u"B"_s);
    QTest::keyClick(gallery(), Qt::Key_Left);
    EXPECT_EQ(gallery()->shownTitle(), u"A"_s) << "A is to the left of B";
    // A is the first photo, so a further step to the left stays at index 0.
    QTest::keyClick(gallery(), Qt::Key_Left);
    EXPECT_EQ(gallery()->currentIndex(), 0);
    QTest::keyClick(gallery(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(gallery(), nullptr);
}

// The keyboard's way through the same tiles: the pane's focus is on its tiles, the arrows move
// the ringed tile in reading order, Enter opens the gallery there, Space on the add tile picks a
// file, and Esc brings the focus back to the tiles.
TEST_F(PhotosPaneTest, TheTilesTakeTheKeys)
{
    int picks = 0;
    PhotosPaneServices keyed = services();
    keyed.pickFile = [&picks](QWidget *) {
        ++picks;
        return readyTask(ImagePickResult{});
    };
    // Stored in m_pane so that pane() returns this one and the destructor deletes it.
    m_pane = new DesktopPhotosPane(keyed, *m_repository.projectByDocumentId(u"kit-1"_s));
    m_column->insertWidget(0, m_pane);
    settle();
    PhotoTilesView *tiles = pane().tiles();
    pane().setFocus();
    EXPECT_TRUE(tiles->hasFocus()) << "the pane's focus goes to its tiles";
    EXPECT_EQ(tiles->currentRow(), 0);

    QTest::keyClick(tiles, Qt::Key_Space);
    settle();
    EXPECT_EQ(picks, 1) << "Space on the add tile chooses a file";

    QTest::keyClick(tiles, Qt::Key_Right);
    QTest::keyClick(tiles, Qt::Key_Right);
    EXPECT_EQ(tiles->currentRow(), 2);
    test::writeScreenshot(m_window, u"photos_pane_keys"_s, u"en"_s);
    QTest::keyClick(tiles, Qt::Key_Return);
    settle();
    ASSERT_NE(gallery(), nullptr);
    EXPECT_EQ(gallery()->shownTitle(), u"B"_s);
    // the bar's buttons are Tab's way to the photo menu
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Keys go to whichever widget has the focus, so a wrong tab order shows up here instead of
    // being hidden by addressing the button directly.
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(*gallery(), u"galleryBack"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *edit = child<QWidget>(*gallery(), u"galleryEdit"_s);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Space);
    settle();
    auto *editTitle = m_window.findChild<QPushButton *>(u"galleryMenu_edit"_s);
    ASSERT_NE(editTitle, nullptr);
    EXPECT_TRUE(editTitle->hasFocus());
    // Esc closes one level at a time: here the menu, and with the next press the gallery.
    QTest::keyClick(editTitle, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(edit->hasFocus()) << "the menu gives the focus back to its button";
    QTest::keyClick(edit, Qt::Key_Escape);
    settle();
    EXPECT_EQ(gallery(), nullptr);
    EXPECT_TRUE(tiles->hasFocus()) << "the focus is back where the gallery was opened";

    QTest::keyClick(tiles, Qt::Key_End);
    EXPECT_EQ(tiles->currentRow(), 3);
    QTest::keyClick(tiles, Qt::Key_Right);
    EXPECT_EQ(tiles->currentRow(), 3) << "nothing past the last tile";
    QTest::keyClick(tiles, Qt::Key_Up);
    EXPECT_EQ(tiles->currentRow(), 3) << "no row above: four tiles a row";
    QTest::keyClick(tiles, Qt::Key_Home);
    EXPECT_EQ(tiles->currentRow(), 0);
    // Home went back to the add tile, which has no photo to delete.
    QTest::keyClick(tiles, Qt::Key_Delete);
    EXPECT_EQ(picks, 1) << "Delete does nothing on the add tile";
}

// The title question from the add tile, answered with Enter: the one photo is queued, the
// focus is back on the tiles, and the Enter goes no further (no second file dialog).
TEST_F(PhotosPaneTest, EnterInTheTitleQuestionAddsThePhotoOnce)
{
    int picks = 0;
    const QString file = picture(u"1.png"_s, QDateTime(QDate(2024, 3, 4), QTime(12, 0)));
    PhotosPaneServices keyed = services();
    keyed.askTitle = nullptr; // the real question
    // Counts its calls because the add tile gets the focus back: an Enter that travelled on would
    // open the picker a second time.
    keyed.pickFile = [&picks, file](QWidget *) {
        ++picks;
        return readyTask(ImagePickResult{file, std::nullopt});
    };
    m_pane = new DesktopPhotosPane(keyed, *m_repository.projectByDocumentId(u"kit-1"_s));
    m_column->insertWidget(0, m_pane);
    settle();
    pane().setFocus();
    QTest::keyClick(pane().tiles(), Qt::Key_Space);
    settle();
    auto *field = m_window.findChild<QLineEdit *>(u"imageTitleField"_s);
    ASSERT_NE(field, nullptr);
    // The Enter below is sent to this field, so it stands for a user's key press only if the field
    // really has the focus.
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(m_outbox.status().entries.size(), 1);
    EXPECT_TRUE(pane().tiles()->hasFocus()) << QApplication::focusWidget();
}

// The gallery's bar is white on black in both themes: the light theme's sheet must not give
// the title its dark text or the back button its light fill.
TEST_F(PhotosPaneTest, TheGalleryBarIsWhiteOnBlackInTheLightTheme)
{
    applyAppTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()), false);
    pane().openGallery(1);
    settle();
    ASSERT_NE(gallery(), nullptr);
    // Pixels are looked up with widget coordinates, which fits a grab at a device pixel ratio of
    // 1.
    const QImage shot = gallery()->grab().toImage();
    for (const QString &name : {u"galleryBack"_s, u"galleryEdit"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QWidget *button = child<QWidget>(*gallery(), name);
        // Three pixels in from the corner shows the button's fill and not its icon.
        const QPoint corner = button->mapTo(gallery(), QPoint(3, 3));
        EXPECT_LT(qGray(shot.pixel(corner)), 40);
    }
    const QWidget *title = child<QWidget>(*gallery(), u"galleryTitle"_s);
    const QImage glyphs = shot.copy(QRect(title->mapTo(gallery(), QPoint(0, 0)), title->size()));
    // Smoothed glyph edges come in many greys, so the brightest pixel decides: white text exceeds
    // 200 somewhere, dark text on black nowhere.
    int lightest = 0;
    for (int y = 0; y < glyphs.height(); ++y) {
        for (int x = 0; x < glyphs.width(); ++x)
            lightest = std::max(lightest, qGray(glyphs.pixel(x, y)));
    }
    EXPECT_GT(lightest, 200);
}

TEST_F(PhotosPaneTest, ThreeDroppedPicturesQueueWithoutAskingOneAsksFirst)
{
    const QDateTime monday(QDate(2024, 3, 4), QTime(12, 0));
    const QStringList files{picture(u"1.png"_s, monday),
                            picture(u"2.png"_s, monday.addDays(1)),
                            picture(u"3.png"_s, monday.addDays(2))};
    // Several files at once are named from their modification dates without a question, so
    // m_proposed stays empty.
    runTask(pane().addFiles(files));
    EXPECT_TRUE(m_proposed.isEmpty());
    QStringList titles;
    for (const OutboxEntry &entry : m_outbox.status().entries)
        titles.append(entry.title);
    EXPECT_THAT(titles, ElementsAre(u"March 04, 2024"_s, u"March 05, 2024"_s, u"March 06, 2024"_s));
    settle();
    EXPECT_THAT(tileIds().mid(0, 1), ElementsAre(u"add"_s));
    // Item 0 is the add tile; photos still waiting come directly after it, before the stored ones.
    EXPECT_EQ(pane().model()->items()[1].kind, PhotoTileItem::Kind::Pending);
    EXPECT_EQ(pane().model()->items()[1].caption, u"Waiting to upload"_s);
}

TEST_F(PhotosPaneTest, OnePictureAsksForATitleAndDismissingAddsNothing)
{
    // The question is still put, with the file's date as the proposal, but its empty answer must
    // keep the file out of the outbox.
    m_title.reset();
    runTask(pane().addFiles({picture(u"1.png"_s, QDateTime(QDate(2024, 3, 4), QTime(12, 0)))}));
    EXPECT_THAT(m_proposed, ElementsAre(u"March 04, 2024"_s));
    EXPECT_TRUE(m_outbox.status().entries.isEmpty());
}

TEST_F(PhotosPaneTest, CtrlVPastesOrSaysTheClipboardIsEmpty)
{
    pane().setFocus();
    QTest::keyClick(&pane(), Qt::Key_V, Qt::ControlModifier);
    settle();
    // m_clipboard is empty here, so the count shows that the clipboard was asked before the
    // message appeared.
    EXPECT_EQ(m_pastes, 1);
    SnackBarHost *host = SnackBarHost::nearest(&pane());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label()->text(), u"No image on the clipboard"_s);
}

TEST_F(PhotosPaneTest, PhotoAddedWhileTheGalleryIsOpenSurvivesADelete)
{
    pane().openGallery(1);
    settle();
    ASSERT_NE(gallery(), nullptr);
    // another device adds D meanwhile
    m_repository.store(kitWith({photo(u"A"_s), photo(u"B"_s), photo(u"C"_s), photo(u"D"_s)}));
    // The task stops at the confirmation dialog, so it is held here, the dialog is answered, and
    // only then is it run to its end.
    auto deleting = gallery()->deleteCurrent();
    settle();
    auto *yes = m_window.findChild<QPushButton *>(u"deleteYes"_s);
    ASSERT_NE(yes, nullptr);
    QTest::mouseClick(yes, Qt::LeftButton);
    runTask(std::move(deleting));
    settle();
    QStringList stored;
    const Project kit = *m_repository.projectByDocumentId(u"kit-1"_s);
    for (const ProgressImageRecord &r : kit.progressImages())
        stored.append(r.title());
    // The delete has to work on the kit as stored now. Writing back the gallery's own A, B, C
    // without B would lose D.
    EXPECT_THAT(stored, ElementsAre(u"A"_s, u"C"_s, u"D"_s));
    // Index 1 stays current and now belongs to C.
    EXPECT_EQ(gallery()->shownTitle(), u"C"_s);
    settle();
    ASSERT_EQ(m_photos.releasedUrls().size(), 1);
    EXPECT_TRUE(m_photos.releasedUrls()[0].contains(u"B.png"_s));
}

TEST_F(PhotosPaneTest, FailedGalleryWriteClearsBusyAndSaysSo)
{
    pane().openGallery(0);
    settle();
    ASSERT_NE(gallery(), nullptr);
    // Set after opening, so the delete is what meets the failure. The gallery must then keep all
    // three photos, since the stored kit still refers to them.
    m_repository.failWrites = true;
    auto deleting = gallery()->deleteCurrent();
    settle();
    QTest::mouseClick(m_window.findChild<QPushButton *>(u"deleteYes"_s), Qt::LeftButton);
    runTask(std::move(deleting));
    EXPECT_FALSE(gallery()->isBusy());
    EXPECT_EQ(gallery()->photos().size(), 3);
    EXPECT_TRUE(m_photos.releasedUrls().isEmpty()) << "nothing released for a failed write";
    SnackBarHost *host = SnackBarHost::nearest(gallery());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label()->text(), u"The change couldn't be saved. Please try again."_s);
}

TEST_F(PhotosPaneTest, RenamingToTheSameTitleWritesNothing)
{
    pane().openGallery(0);
    settle();
    auto editing = gallery()->editTitle();
    settle();
    auto *ok = m_window.findChild<QPushButton *>(u"imageTitleOk"_s);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    runTask(std::move(editing));
    // Confirming the unchanged title must not cost a write.
    EXPECT_EQ(m_repository.writes, 0);

    editing = gallery()->editTitle();
    settle();
    auto *field = m_window.findChild<QLineEdit *>(u"imageTitleField"_s);
    ASSERT_NE(field, nullptr);
    field->setText(u"First day"_s);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // Unlike the question for a new photo, which Enter answers, this dialog needs its button.
    EXPECT_NE(m_window.findChild<QLineEdit *>(u"imageTitleField"_s), nullptr)
        << "Enter does not close the edit dialog";
    QTest::mouseClick(m_window.findChild<QPushButton *>(u"imageTitleOk"_s), Qt::LeftButton);
    runTask(std::move(editing));
    EXPECT_EQ(m_repository.projectByDocumentId(u"kit-1"_s)->progressImages()[0].title(),
              u"First day"_s);
    EXPECT_EQ(gallery()->shownTitle(), u"First day"_s);
}

TEST_F(PhotosPaneTest, BothTitleQuestionsCancelWithTheirButton)
{
    const AppLocalizations &l10n = m_locale.localizations();
    using Ask = std::function<QCoro::Task<std::optional<QString>>()>;
    const std::vector<std::pair<const char *, Ask>> questions{
        {"new photo", [&] { return askImageTitle(&pane(), l10n, u"17 Dec"_s); }},
        {"edited title", [&] { return askEditedImageTitle(&pane(), l10n, u"Start"_s); }},
    };
    for (const auto &[name, ask] : questions) {
        SCOPED_TRACE(name);
        // The question is started without waiting for it, so the test can type and click while it
        // is open.
        test::StartedTask<std::optional<QString>> asked(ask());
        settle();
        auto *field = m_window.findChild<QLineEdit *>(u"imageTitleField"_s);
        ASSERT_NE(field, nullptr);
        field->setText(u"Typed, then thought better of"_s);
        auto *cancel = m_window.findChild<QPushButton *>(u"imageTitleCancel"_s);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), u"Cancel"_s);
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Checked without a settle() in between: the click itself has to end the task.
        ASSERT_TRUE(asked.ended());
        EXPECT_EQ(asked.value(), std::nullopt);
        settle();
        // Both questions use the same object names, so the first must be gone before the next
        // round searches for its field.
        EXPECT_EQ(m_window.findChild<QLineEdit *>(u"imageTitleField"_s), nullptr);
    }
}

TEST_F(PhotosPaneTest, GalleryPhotosSlideSwipeAndSpringBackAtTheEnds)
{
    pane().openGallery(1);
    settle();
    GalleryPhotoViewWrapper *shown = gallery();
    ASSERT_NE(shown, nullptr);
    // From here on the slides advance only by these steps, which makes the offsets below exact.
    SteppingAnimationDriver driver;
    const double w = shown->width();
    const QPointF middle = QRectF(shown->rect()).center();

    QTest::keyClick(shown, Qt::Key_Right);
    driver.step(0); // the slide registers with the animation timer
    EXPECT_EQ(shown->currentIndex(), 2) << "the index changes at once";
    EXPECT_EQ(shown->photoOffset(), QPointF(w, 0)) << "C comes in from the right";
    driver.step(150);
    EXPECT_GT(shown->photoOffset().x(), 0);
    // Evenly paced, the photo would still be further out; easing covers most of the way early.
    EXPECT_LT(shown->photoOffset().x(), w / 4) << "eased out";
    driver.step(200);
    EXPECT_EQ(shown->photoOffset(), QPointF());
    EXPECT_FALSE(shown->isSliding());

    // nothing right of C: the photo follows the pointer only partly and springs back
    drag(*shown, middle, {-0.4 * w, 0});
    driver.step(0);
    EXPECT_EQ(shown->currentIndex(), 2);
    EXPECT_LT(shown->photoOffset().x(), 0);
    // Of the 0.4 w dragged, the first quarter starts the swipe and 0.3 w counts. With no neighbour
    // on that side the photo follows at 0.35 of that, about 0.105 w.
    EXPECT_NEAR(shown->photoOffset().x(), -0.3 * 0.35 * w, 1e-9);
    driver.step(300);
    EXPECT_EQ(shown->photoOffset(), QPointF());

    // a swipe to the right far enough shows B, which goes on sliding from where it was
    drag(*shown, middle, {0.4 * w, 0});
    driver.step(0);
    EXPECT_EQ(shown->currentIndex(), 1);
    EXPECT_EQ(shown->shownTitle(), u"B"_s);
    // the move that starts the swipe does not count
    EXPECT_NEAR(shown->photoOffset().x(), 0.3 * w - w, 1e-9);
    driver.step(300);
    EXPECT_EQ(shown->photoOffset(), QPointF());

    // too short a swipe and a short drag down spring back
    drag(*shown, middle, {-0.15 * w, 0});
    drag(*shown, middle, {0, 0.1 * shown->height()});
    driver.step(0);
    EXPECT_EQ(shown->currentIndex(), 1);
    driver.step(300);
    EXPECT_EQ(shown->photoOffset(), QPointF());
    // Gives a wrongly started close the time to take effect before the gallery is looked up.
    settle();
    EXPECT_EQ(gallery(), shown);

    // dragged far enough down, the gallery goes
    drag(*shown, middle, {0, 0.3 * shown->height()});
    settle();
    EXPECT_EQ(gallery(), nullptr);
}

// Lets the decoded pictures arrive until none has come for a while.
void waitForPictures(PhotoImageCache &images)
{
    settle();
    // Each arrival starts the wait of 300 ms again, and the function returns once that time passes
    // without a picture.
    QSignalSpy ready(&images, &ImageSource::ready);
    while (ready.wait(300))
        settle();
}

TEST_F(PhotosPaneTest, Screenshots)
{
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        pane();
        waitForPictures(m_images);
        writeScreenshot(
            m_window, u"photos_pane_full"_s, language, [this] { waitForPictures(m_images); });

        pane().openGallery(1);
        waitForPictures(m_images);
        writeScreenshot(
            m_window, u"photo_gallery"_s, language, [this] { waitForPictures(m_images); });
        QTest::keyClick(gallery(), Qt::Key_Escape);
        settle();

        const QDateTime day(QDate(2024, 3, 4), QTime(12, 0));
        // The language is part of the name, so the second round adds different files.
        runTask(pane().addFiles({picture(u"1_%1.png"_s.arg(language), day),
                                 picture(u"2_%1.png"_s.arg(language), day.addDays(1))}));
        waitForPictures(m_images);
        // The add tile, two waiting photos and the three stored ones.
        ASSERT_EQ(pane().model()->items().size(), 6);
        for (int i : {1, 2}) {
            EXPECT_EQ(pane().model()->items()[i].kind, PhotoTileItem::Kind::Pending);
            EXPECT_EQ(pane().model()->items()[i].caption,
                      m_locale.localizations().photoWaitingToUpload());
        }
        writeScreenshot(
            m_window, u"photos_pane_uploading"_s, language, [this] { waitForPictures(m_images); });
        // the upload under way keeps its entry until it ends: end it, or the next language's
        // files would meet an upload still running and be turned away
        for (const OutboxEntry &entry : m_outbox.status().entries)
            m_outbox.remove(entry.id);
        // Answers the upload that is still open with an error status, which lets it end without
        // adding a photo to the kit.
        m_photos.http.release(HttpResponse{503, {}, {}, {}});
        settle();
        ASSERT_TRUE(m_outbox.status().entries.isEmpty());

        delete m_pane;
        // Makes the next pane() build a new pane, here from the kit without photos.
        m_pane = nullptr;
        m_repository.store(kitWith({}));
        pane();
        writeScreenshot(m_window, u"photos_pane_empty"_s, language);
        delete m_pane;
        m_pane = nullptr;
        // The next language needs the three photos again for its full pane and its gallery.
        m_repository.store(kitWith({photo(u"A"_s), photo(u"B"_s), photo(u"C"_s)}));
    }
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz::test
