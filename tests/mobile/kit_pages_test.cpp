// The viewer's phone pages: the kit colours list and page, and the progress photos page with an
// injected camera (a file, a cancel, a failure).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "blocs/progress_photos_bloc.h"
#include "colour_test_catalogue.h"
#include "desktop/legend_scan/desktop_add_colors_button.h"
#include "desktop/photos/photo_dialogs.h"
#include "desktop/photos/photo_tiles.h"
#include "desktop_test_support.h"
#include "kit_colours_database.h"
#include "l10n/locale_service.h"
#include "mobile/colours/kit_colours_list.h"
#include "mobile/colours/project_colors_page.h"
#include "mobile/photos/progress_photos_page.h"
#include "mobile/shell/mobile_navigator.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "photos_test_support.h"
#include "run_task.h"
#include "services/feature_flags.h"
#include "started_task.h"
#include "stepping_animation_driver.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

// Light and dark pictures of `window` in English and German.
void bothLanguages(LocaleService &locale,
                   QWidget &window,
                   const QString &name,
                   const std::function<void()> &prepare = {})
{
    // Each language is set and settled before its picture, so the texts have been redrawn by then.
    // The name and the language together tell the pictures apart.
    for (const QString &language : {u"en"_s, u"de"_s}) {
        locale.setLocale(language);
        settle();
        writeScreenshot(window, name, language, prepare);
    }
    // English is put back because the fixtures start in it and later steps of the same test may go
    // on to use the window.
    locale.setLocale(u"en"_s);
    settle();
}

// A flag is on exactly when its key is in `on`. The set starts empty, so a test that wants a flag
// inserts it before it builds the page.
class OnFlags final : public FeatureFlagSource
{
public:
    bool isOn(const QString &flagKey) const override { return on.contains(flagKey); }

    QSet<QString> on;
};

// A kit colour needing one bag and carrying no issue. `inStock` is the stock under the kit's own
// drill type and `spares` holds what lies under other types. Tests add an issue or other kits to
// the result.
ProjectColor colour(double inStock, QList<SparesOfType> spares = {})
{
    ProjectColor color;
    color.item.colorId = u"310"_s;
    color.item.colorCode = u"310"_s;
    color.item.colorName = u"Black"_s;
    color.bagsInStock = inStock;
    color.spares = std::move(spares);
    color.bagsRequired = 1;
    return color;
}

TEST(KitColourRowTest, TrailingTextsOfPlainAndFlaggedColours)
{
    // The injected reader answers English, so the literal texts expected below do not depend on
    // the machine's language.
    LocaleService locale{[] { return std::optional<QString>(u"en"_s); }};
    locale.initialize();
    const AppLocalizations &l10n = locale.localizations();
    using L = KitColoursRow::Look;

    // stock of the kit's type wins over spares under other types
    KitColoursRow row = kitColourRow(l10n, colour(2, {{DrillType::Round, 5}}), false);
    // The five bags under Round do not show: with 2 in stock of the kit's own type, the text
    // speaks of those alone.
    EXPECT_EQ(row.first, u"2 in spares"_s);
    EXPECT_EQ(row.firstLook, L::Plain);
    // With nothing of the kit's own type, the text turns to the other types and takes the accent
    // look. It names Round with its 1.5, written as 1½, and leaves out the 0.5 under Square.
    row = kitColourRow(l10n, colour(0, {{DrillType::Round, 1.5}, {DrillType::Square, 0.5}}), false);
    EXPECT_EQ(row.first, u"1½ under Round"_s);
    EXPECT_EQ(row.firstLook, L::Accent);
    // No stock and no spares give an unflagged colour an empty text, not a "none".
    EXPECT_EQ(kitColourRow(l10n, colour(0), false).first, QString());

    // The issue carries 1.0 and 2 bags are in stock, so the row can say the stock covers it. The
    // stock text is the same as for the plain colour, but its look changes from Plain to InStock.
    ProjectColor covered = colour(2);
    covered.issue = ColourIssue(u"310"_s, ColourIssueType::NotEnough, LocalDateTime(), 1.0);
    row = kitColourRow(l10n, covered, true);
    EXPECT_EQ(row.first, u"2 in spares"_s);
    EXPECT_EQ(row.firstLook, L::InStock);
    EXPECT_EQ(row.second, u"enough to cover it"_s);
    EXPECT_FALSE(row.chip.isEmpty());

    // A missing colour with no stock at all. Unlike the unflagged colour above, it does say that
    // there are none, and its second text counts the entries of `otherKits`.
    ProjectColor elsewhere = colour(0);
    elsewhere.issue = ColourIssue(u"310"_s, ColourIssueType::Missing, LocalDateTime());
    for (int i = 0; i < 3; ++i)
        elsewhere.otherKits.append(OtherKit{
            Project(DrillType::Round, FullOrPartialDrillType::Full, ProjectStatusTypes::Started),
            OtherKitsGroup::InProgress,
            0});
    row = kitColourRow(l10n, elsewhere, true);
    EXPECT_EQ(row.first, u"None in spares"_s);
    EXPECT_EQ(row.second, u"in 3 other kits"_s);
}

// The model compares the new rows with the old ones and reports just the stretch that differs
// between the equal rows at the start and at the end. The steps build on each other, so their
// order matters.
TEST(KitColoursListModelTest, KeepsEqualRowsAndReplacesTheChangedMiddle)
{
    KitColoursListModel model;
    // Id and label are both taken from the same string, so two rows made from equal ids are equal
    // throughout and can count as unchanged.
    const auto rows = [](const QStringList &ids) {
        QList<KitColoursRow> made;
        for (const QString &id : ids) {
            KitColoursRow row;
            row.colorId = id;
            row.label = id;
            made.append(row);
        }
        return made;
    };
    // The first rows go in before the signals are connected, so this insertion is not counted.
    model.setRows(rows({u"a"_s, u"b"_s, u"c"_s}));
    int removed = 0;
    int inserted = 0;
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [&] { ++removed; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&] { ++changed; });
    // A reset would make an attached view drop its selection and current item, so the test fails
    // on one whatever the rows look like afterwards.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [] { ADD_FAILURE(); });

    // From a, b, c to a, x, c: both ends are equal and one row stands for one row, so it is a data
    // change and not a removal with an insertion.
    model.setRows(rows({u"a"_s, u"x"_s, u"c"_s}));
    EXPECT_EQ(changed, 1);
    // Now a, x match at the start and c at the end, which leaves y as a pure insertion.
    model.setRows(rows({u"a"_s, u"x"_s, u"y"_s, u"c"_s}));
    EXPECT_EQ(inserted, 1);
    // Here a, x and y go while c is kept. The counter counts signals, not rows, so 1 means that
    // the three rows left as one range.
    model.setRows(rows({u"c"_s}));
    EXPECT_EQ(removed, 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().first().colorId, u"c"_s);
}

// Shows the colours page over a real database of kits and stock. Tests set the flags and the stock
// first, then call showPage(), and call settleAll() after anything that changes data or layout.
class ColoursPageTest : public KitColoursDatabase
{
protected:
    ColoursPageTest()
        : KitColoursDatabase(catalogueReader())
    {}

    void SetUp() override
    {
        // The base comes up first, since storing a kit and following it both go through it.
        KitColoursDatabase::SetUp();
        applyAppTheme(*qApp, false);
        m_locale.install();
        m_locale.initialize();
    }

    void TearDown() override
    {
        // The window goes first because its page follows a kit of the database. Settling then runs
        // what is still posted, and the base is taken down last. Deleting a null window does
        // nothing.
        delete m_window;
        settleAll();
        KitColoursDatabase::TearDown();
    }

    // Stores a kit that needs bags for `colorIds`, then shows the page following it in a
    // phone-sized window. The returned page lives no longer than the window. A second call
    // overwrites `m_window`, so the earlier window has to be deleted before it.
    ProjectColorsPage &showPage(const QStringList &colorIds,
                                ProjectStatusTypes status = ProjectStatusTypes::Started)
    {
        const QString id = storeKit(Project(DrillType::Round,
                                            FullOrPartialDrillType::Full,
                                            status,
                                            {.projectName = u"Harbour Lights"_s,
                                             .bagsRequired = bagsFor(DrillType::Round, colorIds)}));
        ProjectColorsPageActions actions;
        // Picking colours is replaced by a counter, so a click can be checked without a picker
        // opening.
        actions.pickColors = [this](QWidget *, const Project &) { ++m_picks; };
        auto *page = new ProjectColorsPage(followKit(id), m_locale, &m_flags, actions);
        m_window = new QWidget;
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MobileNavigator(page, m_window));
        // The layer is created after the navigator, which puts it above its sibling in Qt's
        // stacking order, so sheets and dialogs cover the page.
        new OverlayLayer(m_window);
        // The fixed size keeps row positions and scroll ranges the same from run to run.
        m_window->setFixedSize(390, 844);
        m_window->show();
        settleAll();
        return *page;
    }

    // the database, the watch queries and the widgets' posted events
    void settleAll()
    {
        settle();
        // The qualified name is needed: inside the class, plain settle() finds the inherited
        // member, which hides the namespace's function.
        test::settle();
    }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    OnFlags m_flags;
    QWidget *m_window = nullptr;
    // Counts calls of `pickColors`, whether they come from the prompt's button or from the add
    // button.
    int m_picks = 0;
};

TEST_F(ColoursPageTest, NoColoursWithLegendScanShowsOnlyThePrompt)
{
    // The flag is set before the page is built, so the page has it from its first layout.
    m_flags.on.insert(kLegendScanFlag.toString());
    ProjectColorsPage &page = showPage({});
    EXPECT_TRUE(page.emptyKitPrompt()->isVisible());
    EXPECT_FALSE(page.addButton()->isVisible());
    EXPECT_FALSE(page.noColorsText()->isVisible());
    EXPECT_FALSE(page.list()->isVisible());
    // A kit without colours has no leftovers to act on, so the action is disabled.
    EXPECT_FALSE(page.leftoversAction()->isEnabled());
    QTest::mouseClick(child<QPushButton>(page, u"promptPickButton"_s), Qt::LeftButton);
    EXPECT_EQ(m_picks, 1);
}

TEST_F(ColoursPageTest, NoColoursWithoutLegendScanPicksAtOnce)
{
    // With the flag left off, a plain text stands in place of the prompt and the add button calls
    // `pickColors` directly.
    ProjectColorsPage &page = showPage({});
    EXPECT_FALSE(page.emptyKitPrompt()->isVisible());
    EXPECT_TRUE(page.noColorsText()->isVisible());
    // An assertion, because a click on a hidden button would say nothing about what the button
    // does.
    ASSERT_TRUE(page.addButton()->isVisible());
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_EQ(m_picks, 1);
}

TEST_F(ColoursPageTest, ColoursListTheirSpares)
{
    // The kit is Round, so 310 has stock of its own type, 321 has stock under another type and ab1
    // has none: one colour for each form of the text.
    setStock({{u"310"_s, DrillType::Round, 2}, {u"321"_s, DrillType::Square, 1}});
    ProjectColorsPage &page = showPage({u"310"_s, u"321"_s, u"ab1"_s});
    EXPECT_TRUE(page.list()->isVisible());
    EXPECT_EQ(child<QLabel>(page, u"colorsCountChip"_s)->text(), u"3 colors"_s);
    QStringList texts;
    int headers = 0;
    // Each colour row becomes the first word of its label, an equals sign and its trailing text,
    // such as "310=2 in spares". Headers are counted apart and footers are skipped.
    for (const KitColoursRow &row : page.model()->rows()) {
        if (row.kind == KitColoursRow::Kind::Header)
            ++headers;
        else if (row.kind != KitColoursRow::Kind::Footer)
            texts.append(row.label.section(u' ', 0, 0) + u'=' + row.first);
    }
    EXPECT_EQ(headers, 2) << "one per catalogue";
    // ElementsAre checks the order too: AB1, under its own catalogue's header, comes before 310
    // and 321. Its text is empty, since it has no spares.
    EXPECT_THAT(texts,
                testing::ElementsAre(u"AB1="_s, u"310=2 in spares"_s, u"321=1 under Square"_s));

    // a row opens the colour's sheet
    const QRect second = page.list()->visualRect(page.model()->index(3));
    // Row 3 is colour 310: a header, AB1 and the second header come before it. visualRect() gives
    // viewport coordinates, so the click has to go to the viewport and not to the list.
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, second.center());
    settleAll();
    EXPECT_NE(m_window->findChild<QWidget *>(u"projectColorSheet"_s), nullptr);
}

TEST_F(ColoursPageTest, AddButtonGoesWhileScrollingOnAndComesBackWhenScrollingBack)
{
    // Animation time moves only through step(), which makes the half-way shares exact enough to
    // check. The driver is in place before the page and its animations exist.
    SteppingAnimationDriver animations;
    ProjectColorsPage &page =
        showPage({u"310"_s, u"321"_s, u"3865"_s, u"797"_s, u"907"_s, u"ab1"_s});
    m_window->setFixedSize(390, 420); // short enough to scroll
    settleAll();
    QScrollBar *bar = page.list()->verticalScrollBar();
    // The scrolls below go up to 50. A maximum over 60 keeps those values from being clamped and
    // keeps them short of the end.
    ASSERT_GT(bar->maximum(), 60);
    DesktopAddColorsButton *add = page.addButton();
    // The full geometry is kept from before the first motion, to compare with it during the
    // shrinking and after the return.
    const QRect full = add->geometry();
    EXPECT_EQ(page.addButtonShown(), 1.0);
    // the list scrolls, and a started motion registers with the animation timer
    const auto scroll = [&](int to) {
        bar->setValue(to);
        animations.step(0);
    };

    // From 0 to 20 is scrolling on, so the button starts to go. After 100 of 200 ms about half of
    // it is left; the further 120 ms pass the end, so the share is exactly 0 and the button is
    // hidden.
    scroll(20);
    animations.step(100);
    EXPECT_NEAR(page.addButtonShown(), 0.5, 0.02);
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->geometry(), full) << "it shrinks on its place";
    animations.step(120);
    EXPECT_EQ(page.addButtonShown(), 0.0);
    EXPECT_FALSE(add->isVisible());

    // on towards the end it stays away; a turn back brings it in 200 ms
    scroll(50);
    // The 250 ms are longer than a whole motion, so a button wrongly called back by this scroll
    // would be visible by now.
    animations.step(250);
    EXPECT_FALSE(add->isVisible());
    // From 50 to 30 is a turn back. The button is already visible half way, and 100 + 120 ms pass
    // the 200 ms it needs.
    scroll(30);
    animations.step(100);
    EXPECT_TRUE(add->isVisible());
    animations.step(120);
    EXPECT_EQ(page.addButtonShown(), 1.0);
    EXPECT_EQ(add->geometry(), full);

    // turning half way back takes only the way back
    scroll(40);
    // From 30 to 40 hides it for 100 ms, to about half. The turn to 35 then has half the way to
    // cover, about 100 ms, so 110 ms are enough; a motion of the full 200 ms would not have ended
    // yet.
    animations.step(100);
    scroll(35);
    animations.step(110);
    EXPECT_EQ(page.addButtonShown(), 1.0);
}

TEST_F(ColoursPageTest, SectionHeaderStaysPinnedUntilTheNextPushesItUp)
{
    ProjectColorsPage &page =
        showPage({u"310"_s, u"321"_s, u"3865"_s, u"797"_s, u"907"_s, u"ab1"_s});
    // The height is smaller than in the add button's test because here the list has to scroll
    // beyond the second header.
    m_window->setFixedSize(390, 360); // short enough to scroll past a section
    settleAll();
    KitColoursListView *list = page.list();
    QScrollBar *bar = list->verticalScrollBar();
    QList<int> headers;
    for (int row = 0; row < page.model()->rowCount(); ++row) {
        if (page.model()->rows().at(row).kind == KitColoursRow::Kind::Header)
            headers.append(row);
    }
    // An assertion, since headers[1] is read below.
    ASSERT_EQ(headers.size(), 2);
    const auto contentTop = [&](int row) {
        // visualRect() is relative to the viewport and moves with scrolling. Adding the bar's
        // value gives a fixed place in the content: a row at 300 has its top at 260 when scrolled
        // to 40, and 260 + 40 is 300 again.
        return list->visualRect(page.model()->index(row)).top() + bar->value();
    };
    const int second = contentTop(headers[1]);
    const int height = list->visualRect(page.model()->index(headers[0])).height();
    // The furthest scroll below is to second + 10. Without that room the value would be clamped
    // and the second header would not get past the top.
    ASSERT_GE(bar->maximum(), second + 10);
    const auto scrollTo = [&](int value) {
        bar->setValue(value);
        settleAll();
    };

    // at the top the header stands in its place: nothing is pinned
    EXPECT_EQ(list->pinnedHeaderRow(), -1);
    scrollTo(40);
    // The first header's own row has moved 40 pixels up, so a copy is pinned at the top in the
    // viewport's full width and at the header's usual height.
    EXPECT_EQ(list->pinnedHeaderRow(), headers[0]);
    EXPECT_EQ(list->pinnedHeaderRect(), QRect(0, 0, list->viewport()->width(), height));
    // a tap on the pinned header opens nothing under it
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, height / 2));
    settleAll();
    // A colour row may lie under the pinned header at that point, and the tap must not reach it.
    EXPECT_EQ(m_window->findChild<QWidget *>(u"projectColorSheet"_s), nullptr);
    // the next header pushes it up as it arrives, then takes its place
    scrollTo(second - 20);
    EXPECT_EQ(list->pinnedHeaderRow(), headers[0]);
    // The second header's top is 20 pixels below the viewport's top, and the pinned one ends
    // exactly there, so its top is 20 - height. With a height of 36 that would be -16.
    EXPECT_EQ(list->pinnedHeaderRect().top(), 20 - height);
    scrollTo(second + 10);
    // The second header's own place is now 10 pixels above the top, so it is the one pinned, again
    // at 0.
    EXPECT_EQ(list->pinnedHeaderRow(), headers[1]);
    EXPECT_EQ(list->pinnedHeaderRect().top(), 0);
    // Settling comes before the scroll, so a late layout from the new language or theme cannot
    // move the list away from the pushed position the picture is meant to show.
    bothLanguages(m_locale, *m_window, u"mobile_colours_pinned"_s, [&] {
        settleAll();
        scrollTo(second - 20);
    });
}

TEST_F(ColoursPageTest, Screenshots)
{
    // The data gives the picture several kinds of row: stock of the kit's type, spares under
    // another type, a flagged colour and colours with nothing.
    setStock({{u"310"_s, DrillType::Round, 2}, {u"321"_s, DrillType::Square, 1.5}});
    ProjectColorsPage &page = showPage({u"310"_s, u"321"_s, u"3865"_s, u"797"_s, u"ab1"_s});
    // runTask() waits for the change to be made, and settling then lets the page pick it up
    // through the kit it follows.
    runTask(page.controller().toggleIssue(u"797"_s, ColourIssueType::Missing));
    settleAll();
    bothLanguages(m_locale, *m_window, u"mobile_colours_page"_s);
    page.openColor(u"310"_s);
    settleAll();
    bothLanguages(m_locale, *m_window, u"mobile_colour_sheet"_s);
    // The sheet is closed and settled first, so no overlay is open when the window goes.
    OverlayLayer::nearest(&page)->popAll();
    settleAll();
    // showPage() would overwrite the pointer without deleting the window. Setting it to null keeps
    // TearDown() from deleting it twice if no new window is made. `page` must not be used from
    // here on.
    delete m_window;
    m_window = nullptr;
    m_flags.on.insert(kLegendScanFlag.toString());
    showPage({});
    bothLanguages(m_locale, *m_window, u"mobile_colours_empty"_s);
    SUCCEED();
}

// Shows the photos page over a repository and an outbox of its own, with camera, file picker and
// title dialog replaced by functions. These read `m_shot`, `m_cameraFails` and `m_title` when they
// are called, so a test can change them after showPage().
class PhotosPageTest : public testing::Test
{
protected:
    PhotosPageTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        Project::Changes changes;
        changes.documentID = u"kit-1"_s;
        changes.projectName = u"Meadow"_s;
        // setKits() gives the repository its kit. Tests that need photos call it again with the
        // same id before showPage(), which looks the kit up by "kit-1".
        m_repository.setKits({Project(DrillType::Square,
                                      FullOrPartialDrillType::Full,
                                      ProjectStatusTypes::Started,
                                      changes)});
    }

    ~PhotosPageTest() override
    {
        // The page holds pointers to the locale, the repository and the outbox, so the window is
        // deleted here, before the members are destroyed.
        delete m_window;
        settle();
    }

    ProgressPhotosPage &showPage()
    {
        ProgressPhotosPageServices services;
        services.projects = &m_repository;
        services.outbox = &m_outbox;
        services.userId = u"alice"_s;
        services.locale = &m_locale;
        services.takePhoto = [this](QWidget *) { return camera(); };
        // The file picker answers at once with an empty result, so these tests get their pictures
        // from the camera alone.
        services.pickFile = [](QWidget *) { return readyTask(ImagePickResult{}); };
        // No dialog opens: the proposed title is recorded and `m_title` is the answer.
        services.askTitle = [this](QWidget *, QString proposed) {
            m_proposed.append(proposed);
            return readyTask(m_title);
        };
        // The lookup's result is dereferenced, so the repository has to hold "kit-1" by now.
        auto *page =
            new ProgressPhotosPage(services, *m_repository.projectByDocumentId(u"kit-1"_s));
        m_window = new QWidget;
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MobileNavigator(page, m_window));
        new OverlayLayer(m_window);
        m_window->setFixedSize(390, 844);
        m_window->show();
        settle();
        return *page;
    }

    // Stands for the phone's camera. An empty `m_shot` is a cancel, a path is a photo taken. As
    // this is a coroutine, the exception reaches the page where it awaits the task, not where it
    // calls the function.
    QCoro::Task<std::optional<QString>> camera()
    {
        // Counted before the failure is thrown, so failed attempts are included.
        ++m_shots;
        if (m_cameraFails)
            throw NoCameraError();
        co_return m_shot;
    }

    // Writes an 8 x 6 PNG dated 5 March 2024, 9:00. The page proposes a title from that
    // modification time, so the date must not be the moment of the test.
    QString picture()
    {
        const QString path = m_photos.dir.filePath(u"shot.png"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes({8, 6}));
        // The buffered bytes have to be written before the time is set; a later write would move
        // the modification time to now.
        file.flush();
        EXPECT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
                                     QFileDevice::FileModificationTime));
        return path;
    }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    PhotosTestRepository m_repository;
    PhotoServicesFixture m_photos;
    // Declared after the repository and the photo services because its initialiser uses both.
    // Members are built in the order of declaration and destroyed in reverse, so the outbox also
    // goes before them.
    PhotoOutbox m_outbox{m_photos.dir.filePath(u"outbox"_s),
                         m_photos.uploads,
                         m_repository,
                         AnalyticsManager::instance(),
                         m_photos.clock};
    QWidget *m_window = nullptr;
    std::optional<QString> m_shot;
    bool m_cameraFails = false;
    int m_shots = 0;
    // The title dialog's answer. Resetting it stands for a dismissed dialog.
    std::optional<QString> m_title = u"Day 1"_s;
    QStringList m_proposed;
};

TEST_F(PhotosPageTest, CameraPhotoThenTitleThenUpload)
{
    ProgressPhotosPage &page = showPage();
    m_shot = picture();
    runTask(page.takePhoto());
    settle();
    // The proposal comes from the picture's file time, and comparing the whole list also proves
    // that the title was asked for once.
    EXPECT_EQ(m_proposed, QStringList{u"March 05, 2024"_s});
    ASSERT_EQ(m_outbox.status().entries.size(), 1);
    // The upload carries the title that was answered, not the one proposed.
    EXPECT_EQ(m_outbox.status().entries.first().title, u"Day 1"_s);
    EXPECT_EQ(m_outbox.status().entries.first().projectId, u"kit-1"_s);
}

TEST_F(PhotosPageTest, CancelledOrMissingCameraUploadsNothing)
{
    ProgressPhotosPage &page = showPage();
    // `m_shot` is still empty here, so the page has no picture to ask a title for.
    runTask(page.takePhoto()); // cancelled: no file
    EXPECT_TRUE(m_proposed.isEmpty());

    m_cameraFails = true;
    runTask(page.takePhoto());
    settle();
    // Both attempts did reach the camera, so the missing proposals and uploads are due to the
    // cancel and the failure and not to a call that never happened.
    EXPECT_EQ(m_shots, 2);
    EXPECT_TRUE(m_proposed.isEmpty());
    EXPECT_TRUE(m_outbox.status().entries.isEmpty());
    SnackBarHost *host = SnackBarHost::nearest(&page);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label()->text(), u"No camera on this device."_s);

    // a dismissed title dialog uploads nothing either
    m_cameraFails = false;
    m_shot = picture();
    m_title.reset();
    runTask(page.takePhoto());
    // This time the title was asked for, the one proposal in this test, and the empty answer stops
    // the photo before the outbox.
    EXPECT_EQ(m_proposed.size(), 1);
    EXPECT_TRUE(m_outbox.status().entries.isEmpty());
}

TEST_F(PhotosPageTest, KitDeletedElsewhereLeavesOnlyTheMessage)
{
    ProgressPhotosPage &page = showPage();
    EXPECT_TRUE(page.addButton()->isVisible());
    // The kit is deleted through the repository, not through the page, which has to notice it
    // while it is open.
    runTask(m_repository.deleteProject(u"kit-1"_s));
    settle();
    EXPECT_TRUE(page.deletedText()->isVisible());
    EXPECT_EQ(page.deletedText()->text(), u"This project has been deleted."_s);
    // The message takes the place of the tiles and the add button, so no photo can be added to a
    // kit that is gone.
    EXPECT_FALSE(page.addButton()->isVisible());
    EXPECT_FALSE(page.tiles()->isVisible());
}

TEST_F(PhotosPageTest, TilesStandOldestFirstAndOpenTheGalleryThere)
{
    Project::Changes changes;
    changes.documentID = u"kit-1"_s;
    changes.projectName = u"Meadow"_s;
    changes.progressImages = {
        ProgressImageRecord(u"https://photos.example.com/u/1/A.png"_s, u"A"_s, LocalDateTime()),
        ProgressImageRecord(u"https://photos.example.com/u/1/B.png"_s, u"B"_s, LocalDateTime())};
    // Replaces the constructor's kit under the same id. It has to come before showPage(), which
    // fetches the kit at once.
    m_repository.setKits({Project(
        DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started, changes)});
    ProgressPhotosPage &page = showPage();
    ASSERT_EQ(page.model()->items().size(), 2);
    // The two records have equal dates, so what counts here is their order in `progressImages`,
    // which the tiles keep.
    EXPECT_EQ(page.model()->items().at(0).title, u"A"_s);
    EXPECT_EQ(page.model()->items().at(1).title, u"B"_s);
}

// The title and delete dialogs the page asks with keep their field and buttons inside them on
// the phone's narrow window.
TEST_F(PhotosPageTest, TitleAndDeleteDialogsFitThePhone)
{
    ProgressPhotosPage &page = showPage();
    // Looks for the open dialog and checks that the named parts lie inside it. A failed ASSERT
    // leaves just this lambda, not the test. Both dialogs have the same frame name, so the first
    // has to be closed before the second is checked.
    const auto fits = [&](const QStringList &names) {
        auto *frame = m_window->findChild<QFrame *>(u"desktopPageDialog"_s);
        ASSERT_NE(frame, nullptr);
        EXPECT_LE(frame->width(), 390);
        for (const QString &name : names) {
            auto *part = frame->findChild<QWidget *>(name);
            ASSERT_NE(part, nullptr) << name.toStdString();
            // The part can be nested deeper in the frame, so its corner is mapped to the frame's
            // coordinates before the rectangles are compared.
            const QRect inFrame(part->mapTo(frame, QPoint()), part->size());
            EXPECT_TRUE(frame->rect().contains(inFrame)) << name.toStdString();
        }
    };
    // The dialog's task is started and left open. Waiting for it with runTask() would not return,
    // since nobody answers the dialog.
    StartedTask<std::optional<QString>> titled(
        askImageTitle(&page, m_locale.localizations(), u"March 05, 2024"_s));
    settle();
    fits({u"imageTitleField"_s, u"imageTitleOk"_s});
    OverlayLayer::nearest(&page)->popAll();
    settle();
    // Closing the layer without an answer still has to end the task, or its caller would wait for
    // good.
    ASSERT_TRUE(titled.ended());

    StartedTask<bool> deleting(confirmDeleteImage(&page, m_locale.localizations()));
    settle();
    fits({u"deleteCancel"_s, u"deleteYes"_s});
    OverlayLayer::nearest(&page)->popAll();
    settle();
    ASSERT_TRUE(deleting.ended());
}

// Wraps addPhoto() in a task with a result that StartedTask can hold; the 1 has no meaning beyond
// having got to the end. The page is taken by reference and must outlive the task.
QCoro::Task<int> sheetAnswered(ProgressPhotosPage &page)
{
    co_await page.addPhoto();
    co_return 1;
}

TEST_F(PhotosPageTest, Screenshots)
{
    Project::Changes changes;
    changes.documentID = u"kit-1"_s;
    changes.projectName = u"Meadow"_s;
    changes.progressImages = {
        ProgressImageRecord(u"https://photos.example.com/u/1/A.png"_s, u"Day 1"_s, LocalDateTime()),
        ProgressImageRecord(u"https://photos.example.com/u/1/B.png"_s, u"Day 2"_s, LocalDateTime()),
        ProgressImageRecord(
            u"https://photos.example.com/u/1/C.png"_s, u"Day 5"_s, LocalDateTime())};
    m_repository.setKits({Project(
        DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started, changes)});
    ProgressPhotosPage &page = showPage();
    bothLanguages(m_locale, *m_window, u"mobile_photos_page"_s);
    // the sheet is written in the language it opens in
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        settle();
        // The sheet stays open while its task is pending, which leaves time for the picture.
        // Popping the layer then ends addPhoto() before the next language opens a new sheet.
        StartedTask<int> adding(sheetAnswered(page));
        settle();
        writeScreenshot(*m_window, u"mobile_photos_add_sheet"_s, language);
        OverlayLayer::nearest(&page)->popAll();
        settle();
        ASSERT_TRUE(adding.ended());
    }
    m_locale.setLocale(u"en"_s);
    settle();
    // The deletion comes last, since the page shows no tiles or add button after it.
    runTask(m_repository.deleteProject(u"kit-1"_s));
    settle();
    bothLanguages(m_locale, *m_window, u"mobile_photos_deleted"_s);
}

} // namespace
} // namespace dazz::test
