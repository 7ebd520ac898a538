// The kit inspector's colours pane and the colour dialog over the real local database: what
// the tiles say, the grid's columns, and the sheet's stock, typing, undo and closing rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/project_colors_controller.h"
#include "colour_test_catalogue.h"
#include "desktop/kit_colours/bag_tile_grid.h"
#include "desktop/kit_colours/color_swatch_tile.h"
#include "desktop/kit_colours/colors_picker_dialog.h"
#include "desktop/kit_colours/colors_picker_view.h"
#include "desktop/kit_colours/custom_color_dialog.h"
#include "desktop/kit_colours/desktop_colors_pane.h"
#include "desktop/kit_colours/kit_colour_dialog.h"
#include "desktop/kit_colours/project_color_sheet.h"
#include "desktop/kit_pane/kit_pane_model.h"
#include "desktop_test_support.h"
#include "in_memory_preferences.h"
#include "kit_colours_database.h"
#include "l10n/locale_service.h"
#include "log_capture.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repos/custom_colors_repository.h"
#include "repos/projects_repository_powersync.h"
#include "scripted_http_client.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/photos/app_image_cache.h"
#include "time_tracking_fakes.h"
#include "utils/user_scope.h"
#include "widget_helpers.h"
#include "widgets/photo_image_cache.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {
namespace {

using test::catalogueReader;

// Runs the colours pane, the colour sheet and the pickers against a real database and checks what
// the user would see and what gets stored. A test usually stores a kit and mounts the pane with
// showPane, which also sets the controller that openDialog relies on, so the pane has to come
// first. Mouse and key events then drive the widgets, and the result is read from labels, from the
// stock and from the stored kit. After a step that writes, finish() is the wait to use;
// test::settle() alone serves steps that only change the interface.
class KitColoursTest : public test::KitColoursDatabase
{
protected:
    KitColoursTest()
        : KitColoursDatabase(catalogueReader())
    {}

    void SetUp() override
    {
        // The base comes first, because the repositories that the rest of the fixture hands out
        // belong to it. The locale is installed before any pane or dialog is built, so their first
        // texts are already the English ones the tests compare with.
        KitColoursDatabase::SetUp();
        applyAppTheme(*qApp, false);
        m_locale.install();
        m_locale.initialize();
        m_window.resize(900, 760);
        auto *column = new QVBoxLayout(&m_window);
        column->setContentsMargins(0, 0, 0, 0);
        m_page = new QWidget(&m_window);
        column->addWidget(m_page);
        // Constructing the layout with m_page as parent installs it there, so the pointer need not
        // be kept. showPane adds the pane through m_page->layout(), which would be null without
        // this line.
        new QVBoxLayout(m_page);
        // The overlay layer and the snack bar host are children of the window, beside the page and
        // not inside it. They therefore outlive the deletion of m_page in TearDown, and the window
        // deletes them at the end.
        m_layer = new OverlayLayer(&m_window);
        m_pageHost = new SnackBarHost(&m_window);
    }

    void TearDown() override
    {
        // Teardown goes from the outside in: open routes first, then the page with its pane, then
        // a wait for whatever that queued. Only after this does the fixture let go of the
        // controller, and the database closes last, so no widget is left using something already
        // gone.
        m_layer->popAll();
        delete m_page;
        m_page = nullptr;
        test::settle();
        m_controller.reset();
        KitColoursDatabase::TearDown();
    }

    // Saves a round, full-drill kit with one bag record for each colour id and remembers its id in
    // m_kitId. A second call overwrites m_kitId, so later checks refer to the kit stored last.
    QString store(const QStringList &colorIds,
                  QList<ColourIssue> issues = {},
                  ProjectStatusTypes status = ProjectStatusTypes::Started)
    {
        m_kitId = storeKit(Project(DrillType::Round,
                                   FullOrPartialDrillType::Full,
                                   status,
                                   {.projectName = u"Harbour Lights"_s,
                                    .bagsRequired = bagsFor(DrillType::Round, colorIds),
                                    .colourIssues = issues}));
        return m_kitId;
    }

    // Replaces the controller of any earlier kit. openDialog passes m_controller on, so a sheet
    // and the pane built from the same call follow the same kit and see each other's changes.
    std::shared_ptr<ProjectColorsController> controllerFor(const QString &kitId)
    {
        m_controller = followKit(kitId);
        return m_controller;
    }

    // Stores the kit before following it, since the controller needs the id, and returns the pane
    // already laid out and shown. The window must be shown because many tests ask isVisible(),
    // which is false for children of a hidden window.
    DesktopColorsPane *showPane(const QStringList &colorIds,
                                QList<ColourIssue> issues = {},
                                ProjectStatusTypes status = ProjectStatusTypes::Started)
    {
        const QString id = store(colorIds, std::move(issues), status);
        // These actions only record that they were called. Pressing the pane's buttons in such a
        // test therefore opens no picker; the test of the inspector pane covers the real wiring.
        DesktopColorsPaneActions actions;
        actions.pickColors = [this](QWidget *, const Project &) { ++m_picks; };
        actions.addLeftovers = [this](QWidget *, auto, QString entry) {
            m_leftovers.append(entry);
        };
        auto *pane = new DesktopColorsPane(controllerFor(id), m_locale, actions, m_page);
        m_page->layout()->addWidget(pane);
        m_window.show();
        test::settle();
        return pane;
    }

    // Opens the sheet directly, without a click on a tile. A null route is reported as a failure
    // here and handed on as null. The cast is unchecked and depends on the route's content being
    // the KitColourDialog itself, not a wrapper around it.
    KitColourDialog *openDialog(const QString &colorId)
    {
        OverlayRoute *route = openKitColourDialog(m_page, m_controller, colorId, m_locale);
        EXPECT_NE(route, nullptr);
        m_window.show();
        test::settle();
        return route ? static_cast<KitColourDialog *>(route->content()) : nullptr;
    }

    void setStock(const QString &colorId, DrillType type, double bags)
    {
        // The base name has to be spelled out, because this three-argument setStock hides the
        // inherited one. The total given is for one colour and one drill type, so the same colour
        // can have square stock and no round stock.
        KitColoursDatabase::setStock({StockTotal{colorId, type, bags}});
        test::settle();
    }

    // Reads round drills only, the type of every kit stored through store(). Stock set under
    // Square does not show up here.
    double stock(const QString &colorId) const { return stockOf(colorId, DrillType::Round); }

    // Lets the sheet's operations finish and their states arrive.
    void finish()
    {
        // The inherited settle() and test::settle() take turns, since work that ends on one side
        // can start more on the other: a click starts a write, the write changes the kit, and the
        // changed kit updates the widgets. One pass could stop halfway along that chain.
        for (int i = 0; i < 3; ++i) {
            settle();
            test::settle();
        }
    }

    // Builds a shortage flag with a fixed time, so nothing depends on the clock. With nullopt the
    // colour is flagged but the number of missing bags is unknown, which is different from a
    // shortage of zero.
    static ColourIssue notEnough(const QString &colorId, std::optional<double> bagsShort)
    {
        return ColourIssue(colorId,
                           ColourIssueType::NotEnough,
                           LocalDateTime::fromFields(2026, 3, 1, 10, 0),
                           bagsShort);
    }

    bool dialogOpen() const { return !m_layer->isEmpty(); }

    // The picker over a kit of 310, in a window that has the keyboard, its search focused.
    ColorsPickerDialog *openPickerForKeys()
    {
        showPane({u"310"_s});
        // QApplication::focusWidget() is null while the application has no active window, so key
        // tests need this before they can ask which widget has the focus.
        QApplication::setActiveWindow(m_page->window());
        ColorsPickerServices services{
            m_custom.get(), m_projects.get(), &m_colorCodes, nullptr, &m_analytics, &m_locale};
        OverlayRoute *route = showDesktopColorsPicker(m_page, services, {u"310"_s}, m_kitId);
        test::settle();
        auto *picker = route->content()->findChild<ColorsPickerDialog *>();
        // An EXPECT does not end the calling test, so the tests that use this helper check the
        // pointer and the focus again with ASSERT before they use the picker.
        EXPECT_TRUE(picker && picker->searchField()->hasFocus());
        return picker;
    }

    // The language comes from this lambda and not from the machine, which keeps the literal
    // English texts in the tests valid everywhere. Members are destroyed in reverse order, so
    // m_window and its remaining children go before the locale service.
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    std::shared_ptr<ProjectColorsController> m_controller;
    QString m_kitId;
    QWidget m_window;
    QWidget *m_page = nullptr;
    OverlayLayer *m_layer = nullptr;
    SnackBarHost *m_pageHost = nullptr;
    int m_picks = 0;
    QStringList m_leftovers;
};

// A completed kit with no colours at all. Its status alone would call for the finished-kit card,
// as the test of that card shows with two colours, but without colours the card stays hidden. The
// leftovers action still exists and is only disabled.
TEST_F(KitColoursTest, PaneWithoutColours)
{
    auto *pane = showPane({}, {}, ProjectStatusTypes::CompletedKept);
    EXPECT_EQ(test::child<QLabel>(*pane, u"colorsCount"_s)->text(), u"0 colors"_s);
    EXPECT_FALSE(test::child<QLabel>(*pane, u"attentionPill"_s)->isVisible());
    EXPECT_TRUE(test::child<QLabel>(*pane, u"noColorsText"_s)->isVisible());
    EXPECT_FALSE(test::child<QWidget>(*pane, u"finishedKitCard"_s)->isVisible());
    const auto *leftovers = pane->findChild<QAction *>(u"addLeftoversAction"_s);
    ASSERT_NE(leftovers, nullptr);
    EXPECT_FALSE(leftovers->isEnabled());
    EXPECT_TRUE(pane->grids().isEmpty());
}

TEST_F(KitColoursTest, TheMoreMenuOpensInsideTheWindow)
{
    auto *pane = showPane({u"310"_s});
    auto *more = test::child<QToolButton>(*pane, u"colorsMoreButton"_s);
    ASSERT_TRUE(more->isVisible());
    QTest::mouseClick(more, Qt::LeftButton);
    auto *menu = pane->findChild<QMenu *>(u"colorsMoreMenu"_s);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    const QWidget *window = pane->window();
    // A menu is a window of its own, so its geometry is in screen coordinates. The window's
    // rectangle has to be moved to the same coordinates before contains() means anything.
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(room.contains(menu->geometry())) << "menu at " << menu->x() << "," << menu->y();
    menu->close();
}

TEST_F(KitColoursTest, FinishedKitCardTakesTheHighlightAboveTheSparesBanner)
{
    auto *pane = showPane({u"310"_s, u"321"_s}, {}, ProjectStatusTypes::CompletedKept);
    auto *card = test::child<QWidget>(*pane, u"finishedKitCard"_s);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    auto *banner = pane->findChild<QWidget *>(u"sparesReviewBanner"_s);
    ASSERT_NE(banner, nullptr);
    // In a vertical layout a lower index lies higher up, so comparing indexes checks the order
    // without depending on pixel positions.
    EXPECT_LT(pane->layout()->indexOf(card), pane->layout()->indexOf(banner));
    // The theme is applied once more with the card already on screen, so the colours read below
    // are those the card has after a theme change and not just those it was built with.
    applyAppTheme(*qApp, false);
    test::settle();
    const QImage shown = card->grab().toImage();
    // The sample is taken 20 pixels from the right edge and 12 from the bottom, to read the card's
    // background and not a letter of its text.
    EXPECT_EQ(shown.pixelColor(shown.width() - 20, shown.height() - 12),
              QColor::fromRgba(0xFFFDEAF8));
    EXPECT_EQ(
        test::child<QLabel>(*card, u"finishedKitTitle"_s)->palette().color(QPalette::WindowText),
        QColor::fromRgba(0xFF303133));
}

TEST_F(KitColoursTest, FlaggedColoursLeadAndTilesSayTheirStock)
{
    // Flagged colours get a grid of their own in front, and the others follow grouped by brand.
    // Here 321 and 797 fill grid 0, ab1 is alone in grid 1 and 310 is alone in grid 2, so four
    // colours give three grids.
    auto *pane = showPane({u"310"_s, u"321"_s, u"797"_s, u"ab1"_s},
                          {notEnough(u"321"_s, 1), notEnough(u"797"_s, std::nullopt)});
    // The kit uses round drills, so three square bags of 310 do not count as its spares. The tile
    // names the other type instead of claiming there are none, while ab1, with no stock of either
    // type, reads "None in spares".
    setStock(u"310"_s, DrillType::Square, 3);
    setStock(u"321"_s, DrillType::Round, 1.5);
    EXPECT_EQ(test::child<QLabel>(*pane, u"attentionPill"_s)->text(), u"2 need attention"_s);
    ASSERT_EQ(pane->grids().size(), 3);
    QStringList first;
    for (const BagTile &tile : pane->grids()[0]->tiles())
        first.append(tile.colorId);
    EXPECT_THAT(first, ElementsAre(u"321"_s, u"797"_s));
    EXPECT_EQ(pane->grids()[0]->tiles()[0].stock, u"1½ in spares"_s);
    // The tooltip adds the amount because 321 was flagged with a known shortage of 1, and the unit
    // is singular to match.
    EXPECT_EQ(pane->grids()[0]->tiles()[0].toolTip,
              u"321 · Christmas Red\nNot enough · 1 bag short"_s);
    const BagTile &black = pane->grids()[2]->tiles()[0]; // "Aurora Borealis" < "DMC"
    EXPECT_EQ(black.stock, u"3 under Square"_s);
    EXPECT_EQ(pane->grids()[1]->tiles()[0].stock, u"None in spares"_s);
}

TEST_F(KitColoursTest, GridColumnsFollowTheWidth)
{
    // The three widths come to 125, 150 and about 167 pixels a column, so tiles stretch within a
    // range and a wide window gets more columns instead of ever wider tiles. The function needs
    // only a number, so no window is shown.
    for (const auto &[width, columns] : {std::pair{250, 2}, {600, 4}, {2000, 12}}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(bagTileColumns(width), columns);
    }
}

TEST_F(KitColoursTest, ClickingATileOpensItsSheetAndStockZeroDisablesMinus)
{
    auto *pane = showPane({u"310"_s});
    BagTileGrid *grid = pane->grids()[0];
    // The tiles are parts of one grid widget, not widgets themselves, so a click is aimed at the
    // centre of the tile's rectangle within the grid.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->tileRect(0).center());
    test::settle();
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(m_layer->top()->name(), u"Project Color"_s);
    auto *sheet = static_cast<KitColourDialog *>(m_layer->top()->content())->sheet();
    EXPECT_EQ(sheet->view(), ProjectColorSheet::View::Colour);
    // No stock was set for 310, so the amount is zero and cannot go lower, while raising it is
    // still possible.
    EXPECT_FALSE(test::child<QPushButton>(*sheet, u"sparesLess"_s)->isEnabled());
    EXPECT_TRUE(test::child<QPushButton>(*sheet, u"sparesMore"_s)->isEnabled());
    // the desktop's words: a click, not a tap
    EXPECT_EQ(test::child<QPushButton>(*sheet, u"sparesAmount"_s)->accessibleName(),
              u"Click the number to type an exact amount."_s);
}

// Esc closes the sheet however it was used: after its own buttons changed the stock too.
TEST_F(KitColoursTest, EscapeClosesTheSheetAfterItsButtons)
{
    auto *pane = showPane({u"310"_s});
    m_window.activateWindow();
    QApplication::setActiveWindow(&m_window);
    BagTileGrid *grid = pane->grids()[0];
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->tileRect(0).center());
    test::settle();
    ASSERT_TRUE(dialogOpen());
    auto *sheet = static_cast<KitColourDialog *>(m_layer->top()->content())->sheet();
    // Each press adds half a bag: 0 to ½, then ½ to 1. The wait inside the loop lets the first
    // change be saved and shown before the second press builds on it.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(test::child<QPushButton>(*sheet, u"sparesMore"_s), Qt::LeftButton);
        finish();
    }
    EXPECT_EQ(stock(u"310"_s), 1);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The buttons were pressed and updated in between, and the focus must still be inside the
    // route. If it had moved to the page, Esc would go there and the sheet would stay open.
    EXPECT_TRUE(m_layer->top()->isAncestorOf(focused)) << focused->metaObject()->className();
    QTest::keyClick(focused, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(dialogOpen());
}

// The amount's unit word agrees with the number: "1 bag", never "1 bags".
TEST_F(KitColoursTest, SparesAmountUnitFollowsTheNumber)
{
    showPane({u"310"_s});
    const std::pair<double, QString> cases[] = {
        {0, u"0\nbags"_s},
        {1, u"1\nbag"_s},
        {1.5, u"1½\nbags"_s},
        {2, u"2\nbags"_s},
    };
    // The stock is set before each sheet opens, so the text checked is the one a new sheet starts
    // with. Popping the route afterwards keeps sheets from piling up over one another.
    for (const auto &[bags, shown] : cases) {
        SCOPED_TRACE(bags);
        setStock(u"310"_s, DrillType::Round, bags);
        finish();
        auto *sheet = openDialog(u"310"_s)->sheet();
        EXPECT_EQ(test::child<QPushButton>(*sheet, u"sparesAmount"_s)->text(), shown);
        m_layer->popAll();
        test::settle();
    }
}

// Flagging from within an open sheet does not switch its view, although a sheet opened on a colour
// already flagged as short starts on FindMore. The way there is offered as a button instead.
TEST_F(KitColoursTest, FlaggingStaysOnTheColourView)
{
    showPane({u"310"_s});
    auto *sheet = openDialog(u"310"_s)->sheet();
    QTest::mouseClick(test::child<QPushButton>(*sheet, u"flagNotEnough"_s), Qt::LeftButton);
    finish();
    EXPECT_EQ(sheet->view(), ProjectColorSheet::View::Colour);
    EXPECT_TRUE(test::child<QPushButton>(*sheet, u"flagNotEnough"_s)->isChecked());
    // A new flag has no amount yet: a dash is shown and there is nothing to lower. The first press
    // on the plus button turns unknown into ½, and from then on the minus button works.
    EXPECT_FALSE(test::child<QPushButton>(*sheet, u"bagsShortLess"_s)->isEnabled());
    EXPECT_EQ(test::child<QLabel>(*sheet, u"bagsShortAmount"_s)->text(), u"–"_s);
    EXPECT_NE(sheet->findChild<QPushButton *>(u"seeWhereToFindMore"_s), nullptr);
    QTest::mouseClick(test::child<QPushButton>(*sheet, u"bagsShortMore"_s), Qt::LeftButton);
    finish();
    EXPECT_EQ(test::child<QLabel>(*sheet, u"bagsShortAmount"_s)->text(), u"½"_s);
    EXPECT_TRUE(test::child<QPushButton>(*sheet, u"bagsShortLess"_s)->isEnabled());
}

TEST_F(KitColoursTest, TilesOpenFromTheKeyboard)
{
    auto *pane = showPane({u"310"_s, u"321"_s});
    BagTileGrid *grid = pane->grids()[0];
    grid->setFocus();
    // Right moves from the first tile to the second, so Return opens 321. If the arrow had no
    // effect, the title would be that of 310.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Return);
    test::settle();
    ASSERT_TRUE(dialogOpen());
    auto *sheet = static_cast<KitColourDialog *>(m_layer->top()->content())->sheet();
    EXPECT_EQ(test::child<QLabel>(*sheet, u"sheetTitle"_s)->text(), u"321 · Christmas Red"_s);
}

TEST_F(KitColoursTest, TypedAmountSavesOnEnterWithUndo)
{
    showPane({u"310"_s});
    // Starting from 1 and not from 0 gives the message a real "from" value and lets undo be told
    // apart from clearing the stock.
    setStock(u"310"_s, DrillType::Round, 1);
    auto *dialog = openDialog(u"310"_s);
    auto *sheet = dialog->sheet();
    QTest::mouseClick(test::child<QPushButton>(*sheet, u"sparesAmount"_s), Qt::LeftButton);
    test::settle();
    QLineEdit *field = sheet->typedField();
    ASSERT_TRUE(field->isVisible());
    // The comma is accepted as a decimal mark even though the locale is English, and the letter is
    // dropped as it is typed. The text "2,5" is then saved as 2.5.
    QTest::keyClicks(field, u"2,5x"_s);
    EXPECT_EQ(field->text(), u"2,5"_s) << "only digits and marks";
    QTest::keyClick(field, Qt::Key_Return);
    finish();
    EXPECT_EQ(stock(u"310"_s), 2.5);
    // The sheet stays open after this change, so its message and undo button are on the dialog's
    // own host and not on the page's.
    auto *host = dialog->findChild<SnackBarHost *>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label()->text(), u"Spares changed from 1 to 2½"_s);
    host->actionButton()->click();
    finish();
    EXPECT_EQ(stock(u"310"_s), 1);

    QTest::mouseClick(test::child<QPushButton>(*sheet, u"sparesAmount"_s), Qt::LeftButton);
    test::settle();
    // The sheet is the same one as before, now showing 1 again after the undo. An empty field must
    // count as no change; read as zero, it would wipe the stock.
    sheet->typedField()->clear();
    QTest::keyClick(sheet->typedField(), Qt::Key_Return);
    finish();
    EXPECT_EQ(stock(u"310"_s), 1) << "an empty field saves nothing";
}

// Removing the colour leaves the sheet with nothing to show, so it closes and the message moves to
// the page's host, where undo can still be reached. The stored kit goes from two records to one
// and back to two.
TEST_F(KitColoursTest, RemovalReportsOnThePageWithUndo)
{
    showPane({u"310"_s, u"321"_s});
    auto *dialog = openDialog(u"310"_s);
    QTest::mouseClick(test::child<QPushButton>(*dialog->sheet(), u"removeColorFromKit"_s),
                      Qt::LeftButton);
    finish();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(m_pageHost->label()->text(), u"Removed 310 from this kit"_s);
    EXPECT_EQ(m_projects->projectByDocumentId(m_kitId)->bagsRequired().size(), 1);
    m_pageHost->actionButton()->click();
    finish();
    EXPECT_EQ(m_projects->projectByDocumentId(m_kitId)->bagsRequired().size(), 2);
}

TEST_F(KitColoursTest, ColourRemovedElsewhereClosesTheDialogOnce)
{
    showPane({u"310"_s, u"321"_s});
    openDialog(u"310"_s);
    const Project kit = *m_projects->projectByDocumentId(m_kitId);
    // The kit is changed through the repository, as another screen would do it, keeping only the
    // second record. The open sheet for 310 has to notice this through its controller.
    test::runTask(m_projects->modifyProjectData(
        kit.copyWith({.bagsRequired = QList<BagsRequiredRecord>{kit.bagsRequired()[1]}})));
    finish();
    EXPECT_FALSE(dialogOpen());
    // The user removed nothing in this sheet, so the page must not offer a removal message with
    // undo.
    EXPECT_FALSE(m_pageHost->isShowingMessage());
}

TEST_F(KitColoursTest, NotEnoughOpensOnFindMoreAndACoveringTakeCloses)
{
    showPane({u"310"_s}, {notEnough(u"310"_s, 2)});
    // Two bags are missing and three are in stock, so the take is 2 and leaves 1. That covers the
    // whole shortage, which is why the sheet closes and reports on the page.
    setStock(u"310"_s, DrillType::Round, 3);
    auto *dialog = openDialog(u"310"_s);
    auto *sheet = dialog->sheet();
    EXPECT_EQ(sheet->view(), ProjectColorSheet::View::FindMore);
    EXPECT_EQ(test::child<QLabel>(*sheet, u"sheetIssueChip"_s)->text(),
              u"Not enough · 2 bags short"_s);
    EXPECT_NE(sheet->findChild<QPushButton *>(u"sheetChangeButton"_s), nullptr);
    QTest::mouseClick(test::child<QPushButton>(*sheet, u"takeFromSpares"_s), Qt::LeftButton);
    finish();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(m_pageHost->label()->text(), u"Took 2 bags from spares"_s);
    EXPECT_EQ(stock(u"310"_s), 1);
}

TEST_F(KitColoursTest, OtherKitsShowTheirPicturesThroughThePhotoCacheWithDividers)
{
    QTemporaryDir folder;
    test::ScriptedHttpClient http;
    // every download ends at once: the placeholder of a failed picture is enough here
    http.setHandler([](const HttpRequest &) {
        return std::optional<HttpResponse>(HttpResponse{404, {}, {}, {}});
    });
    AppImageCacheManager files{
        http, m_clock, {folder.filePath(u"cache"_s), folder.filePath(u"cache.json"_s)}};
    PhotoImageCache pictures{files, u"127.0.0.1"_s};
    // The cache is reached through a global pointer to a local object. The guard is declared after
    // that object and so runs before it is destroyed, even when an ASSERT leaves the test early.
    PhotoImageCache::setInstance(&pictures);
    const auto uninstall = qScopeGuard([] { PhotoImageCache::setInstance(nullptr); });
    const QStringList covers{u"https://127.0.0.1/one.jpg"_s, u"https://127.0.0.1/two.jpg"_s};
    for (const QString &cover : covers) {
        storeKit(Project(DrillType::Round,
                         FullOrPartialDrillType::Full,
                         ProjectStatusTypes::CompletedKept,
                         {.imageUrl = cover,
                          .projectName = cover.section(u'/', -1),
                          .bagsRequired = bagsFor(DrillType::Round, {u"310"_s})}));
    }
    storeKit(Project(
        DrillType::Round,
        FullOrPartialDrillType::Full,
        ProjectStatusTypes::CompletedKept,
        {.projectName = u"No cover"_s, .bagsRequired = bagsFor(DrillType::Round, {u"310"_s})}));
    showPane({u"310"_s}, {notEnough(u"310"_s, 2)});
    auto *sheet = openDialog(u"310"_s)->sheet();
    ASSERT_EQ(sheet->view(), ProjectColorSheet::View::FindMore);

    QStringList shown;
    int placeholders = 0;
    // Both kinds of thumbnail share one object name, so the cast tells them apart: a
    // PhotoThumbnail has a url to collect, and anything else counts as a placeholder.
    for (QWidget *thumbnail : sheet->findChildren<QWidget *>(u"kitThumbnail"_s)) {
        if (auto *photo = qobject_cast<PhotoThumbnail *>(thumbnail))
            shown.append(photo->url());
        else
            ++placeholders;
    }
    // Sorting removes the order of the rows from the comparison; covers is already in sorted
    // order.
    shown.sort();
    EXPECT_EQ(shown, covers);
    EXPECT_EQ(placeholders, 1); // a kit without a cover keeps the placeholder
    // one group of three rows: a hairline between each two
    EXPECT_EQ(sheet->findChildren<QWidget *>(u"otherKitDivider"_s).size(), 2);
    // The sheet must be gone before this function returns, because its thumbnails use the picture
    // cache and the HTTP client declared above as locals.
    m_layer->popAll();
    finish();
}

TEST_F(KitColoursTest, PartialTakeStaysWithItsMessageOnTheDialog)
{
    showPane({u"310"_s}, {notEnough(u"310"_s, 2)});
    // Half a bag against a shortage of two: everything in stock is taken and 1½ bags are still
    // missing. The sheet therefore stays on FindMore and keeps the message to itself, unlike a
    // take that covers the shortage.
    setStock(u"310"_s, DrillType::Round, 0.5);
    auto *dialog = openDialog(u"310"_s);
    QTest::mouseClick(test::child<QPushButton>(*dialog->sheet(), u"takeFromSpares"_s),
                      Qt::LeftButton);
    finish();
    ASSERT_TRUE(dialogOpen());
    auto *host = dialog->findChild<SnackBarHost *>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label()->text(), u"Took ½ bag from spares"_s);
    EXPECT_EQ(dialog->sheet()->view(), ProjectColorSheet::View::FindMore);
    EXPECT_FALSE(m_pageHost->isShowingMessage());
}

TEST_F(KitColoursTest, FailedWriteShowsItOnTheDialog)
{
    showPane({u"310"_s}, {notEnough(u"310"_s, 2)});
    setStock(u"310"_s, DrillType::Round, 3);
    auto *dialog = openDialog(u"310"_s);
    test::LogCapture log;
    // The trigger makes SQLite refuse every update of a kit while stock can still be written. It
    // is added only after the kit is stored and the sheet is open, so the take is the first write
    // it meets.
    exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN "
         u"SELECT RAISE(ABORT, 'disk full'); END"_s);
    QTest::mouseClick(test::child<QPushButton>(*dialog->sheet(), u"takeFromSpares"_s),
                      Qt::LeftButton);
    finish();
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(dialog->findChild<SnackBarHost *>()->label()->text(),
              u"That change couldn't be saved."_s);
    // Taking two bags would have left 1. Since the kit could not be updated, the stock has to end
    // at 3 again, or bags would vanish with the flag still in place.
    EXPECT_EQ(stock(u"310"_s), 3) << "the stock went back";
}

TEST_F(KitColoursTest, PickerSearchTicksAndCancels)
{
    showPane({u"310"_s});
    ColorsPickerServices services{
        m_custom.get(), m_projects.get(), &m_colorCodes, nullptr, &m_analytics, &m_locale};
    // The picker is opened twice in this test, once to cancel with Esc and once to click outside,
    // each time with 310 already ticked.
    auto openPicker = [&] {
        OverlayRoute *route = showDesktopColorsPicker(m_page, services, {u"310"_s}, m_kitId);
        test::settle();
        EXPECT_EQ(route->name(), u"Colors Picker"_s);
        return route->content()->findChild<ColorsPickerDialog *>();
    };
    ColorsPickerDialog *picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(test::child<QLabel>(*picker, u"pickerTitle"_s)->text(), u"Pick Colors (1 picked)"_s);
    // The capitals show that case does not matter: "RED" finds "Christmas Red", which then becomes
    // the first tile of the first section.
    QTest::keyClicks(picker->searchField(), u"RED"_s);
    test::settle();
    const ColorsPickerView *view = picker->view();
    const QModelIndex first = view->indexAt(view->tileRect(0, 0).center());
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), u"Christmas Red"_s);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->tileRect(0, 0).center());
    test::settle();
    EXPECT_EQ(test::child<QLabel>(*picker, u"pickerTitle"_s)->text(), u"Pick Colors (2 picked)"_s);

    // The second tick exists only in the picker. Esc must drop it, so the stored kit still has one
    // record afterwards.
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(m_events.names.last(), u"pick_colors_cancel"_s);
    EXPECT_EQ(m_projects->projectByDocumentId(m_kitId)->bagsRequired().size(), 1);

    openPicker();
    // The count is taken after reopening, so an event sent by the opening itself cannot be
    // mistaken for one sent by the closing.
    const auto events = m_events.names.size();
    m_layer->top()->barrierTapped();
    test::settle();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(m_events.names.size(), events) << "a click outside sends nothing";
}

TEST_F(KitColoursTest, PickerTakesCodeAfterCodeWithoutClickingBackIntoTheSearch)
{
    ColorsPickerDialog *picker = openPickerForKeys();
    ASSERT_TRUE(picker && picker->searchField()->hasFocus());
    const ColorsPickerView *view = picker->view();
    // The first round picks 321 by name and the second picks 797 by code; with 310 ticked from the
    // start that makes three. For the second text to replace "RED", the click on a tile has to
    // give the focus back to the search with its old text ready to be overwritten.
    for (const QString &typed : {u"RED"_s, u"797"_s}) {
        SCOPED_TRACE(typed.toStdString());
        // typed wherever the focus is, as the user does
        QTest::keyClicks(QApplication::focusWidget(), typed);
        test::settle();
        EXPECT_EQ(picker->searchField()->text(), typed) << "the last code is replaced";
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->tileRect(0, 0).center());
        test::settle();
        EXPECT_TRUE(picker->searchField()->hasFocus()) << QApplication::focusWidget();
    }
    EXPECT_EQ(picker->bloc().state().selectedColorIds.size(), 3);
}

// Keys as the user types them, each to the widget with the focus then.
void typeKeys(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

TEST_F(KitColoursTest, PickerPicksCodesAndTilesFromTheKeyboard)
{
    ColorsPickerDialog *picker = openPickerForKeys();
    ASSERT_TRUE(picker && picker->searchField()->hasFocus());
    QLineEdit *search = picker->searchField();
    ColorsPickerView *view = picker->view();
    // The ids come in the order in which they were ticked, and unticking removes one from its
    // place, so the ElementsAre checks below depend on that order.
    const auto picked = [picker] { return picker->bloc().state().selectedColorIds; };

    // Enter ticks the colour of the code typed, and the next code replaces it
    typeKeys(u"797"_s);
    QTest::keyClick(search, Qt::Key_Return);
    test::settle();
    EXPECT_THAT(picked(), ElementsAre(u"310"_s, u"797"_s));
    EXPECT_TRUE(search->hasFocus());
    typeKeys(u"ab1"_s);
    EXPECT_EQ(search->text(), u"ab1"_s);
    // The keypad's Enter is a different key code from Return, so handling one does not cover the
    // other.
    QTest::keyClick(search, Qt::Key_Enter, Qt::KeypadModifier);
    test::settle();
    EXPECT_THAT(picked(), ElementsAre(u"310"_s, u"797"_s, u"ab1"_s));

    // a code of several colours: the list takes the focus on its first tile, the arrows move
    // it from section to section, Space and Enter tick
    search->selectAll();
    typeKeys(u"9"_s); // 797 and 907
    QTest::keyClick(search, Qt::Key_Return);
    test::settle();
    ASSERT_TRUE(view->hasFocus()) << QApplication::focusWidget();
    EXPECT_EQ(view->currentIndex().data(SwatchIdRole).toString(), u"797"_s);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Space);
    test::settle();
    EXPECT_THAT(picked(), ElementsAre(u"310"_s, u"797"_s, u"ab1"_s, u"907"_s));
    QTest::keyClick(view, Qt::Key_Right); // the last tile stays
    QTest::keyClick(view, Qt::Key_Left);
    // From 907, Right has nowhere to go and Left returns to 797, which is already ticked. Return
    // therefore unticks it: the key toggles and does not only add.
    QTest::keyClick(view, Qt::Key_Return);
    test::settle();
    EXPECT_THAT(picked(), ElementsAre(u"310"_s, u"ab1"_s, u"907"_s));

    // typed in the list, the next code goes to the search
    typeKeys(u"321"_s);
    EXPECT_TRUE(search->hasFocus()) << QApplication::focusWidget();
    EXPECT_EQ(search->text(), u"321"_s);
    QTest::keyClick(search, Qt::Key_Return);
    test::settle();
    EXPECT_THAT(picked(), ElementsAre(u"310"_s, u"ab1"_s, u"907"_s, u"321"_s));

    // every colour (AB's section first): Up and Down go to the section before or after,
    // under the same column where it reaches; Home and End go to the ends; Ctrl+Enter in the
    // list applies
    search->clear();
    test::settle();
    view->setFocus(Qt::TabFocusReason);
    const auto currentId = [view] { return view->currentIndex().data(SwatchIdRole).toString(); };
    // With at least five columns the five DMC colours fit in one row. Otherwise Up from 907 could
    // land on another DMC row and not in the section above.
    ASSERT_GE(view->columns(), 5) << "the DMC colours in one row";
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(currentId(), u"907"_s);
    // 907 is in the fifth column and AB's section has a single tile, so Up falls back to that one.
    // Down then starts from the first column and reaches 310, not 907: the earlier column is not
    // remembered.
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(currentId(), u"ab1"_s);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(currentId(), u"310"_s);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(currentId(), u"ab1"_s);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(currentId(), u"ab1"_s);
    // Plain Return would toggle the current tile, ab1. With Ctrl it saves the four picks that are
    // left: 310, ab1, 907 and 321.
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    finish();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(m_projects->projectByDocumentId(m_kitId)->bagsRequired().size(), 4);
}

TEST_F(KitColoursTest, PickerApplyWritesOrKeepsTheDialog)
{
    showPane({u"310"_s});
    ColorsPickerServices services{
        m_custom.get(), m_projects.get(), &m_colorCodes, nullptr, &m_analytics, &m_locale};
    OverlayRoute *route = showDesktopColorsPicker(m_page, services, {u"310"_s}, m_kitId);
    test::settle();
    auto *picker = route->content()->findChild<ColorsPickerDialog *>();
    // The tick goes straight to the bloc, since this test is about applying and not about clicking
    // tiles.
    picker->bloc().onToggleColorPresence(u"797"_s);
    test::LogCapture log;
    exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN "
         u"SELECT RAISE(ABORT, 'disk full'); END"_s);
    QTest::mouseClick(test::child<QPushButton>(*picker, u"pickerApply"_s), Qt::LeftButton);
    finish();
    ASSERT_TRUE(dialogOpen()) << "a failed apply keeps the dialog";
    EXPECT_TRUE(picker->bloc().state().isSelected(u"797"_s));
    EXPECT_EQ(route->content()->findChild<SnackBarHost *>()->label()->text(),
              u"That change couldn't be saved."_s);
    // With the trigger gone, the same open picker is applied again. It succeeds without ticking
    // 797 a second time, which shows that the failed attempt lost nothing.
    exec(u"DROP TRIGGER refuse"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Return, Qt::ControlModifier);
    finish();
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(m_events.names.last(), u"pick_colors_apply"_s);
    EXPECT_EQ(m_projects->projectByDocumentId(m_kitId)->bagsRequired().size(), 2);
}

TEST_F(KitColoursTest, CustomColourNeedsACodeAndPicksFromThePalette)
{
    m_window.show();
    OverlayRoute *route = showDesktopCustomColorDialog(m_page, *m_custom, std::nullopt, m_locale);
    test::settle();
    auto *dialog = route->content()->findChild<CustomColorDialog *>();
    ASSERT_NE(dialog, nullptr);
    auto *code = test::child<QLineEdit>(*dialog, u"customColorCode"_s);
    // Spaces alone count as no code, so the error appears and nothing is stored.
    QTest::keyClicks(code, u"   "_s);
    QTest::keyClick(code, Qt::Key_Return);
    test::settle();
    EXPECT_TRUE(test::child<QLabel>(*dialog, u"customColorCodeError"_s)->isVisible());
    EXPECT_EQ(test::child<QLabel>(*dialog, u"customColorCodeError"_s)->text(),
              u"Enter a color code"_s);
    EXPECT_TRUE(m_custom->customColors().isEmpty());
    // The field now holds three spaces and an x. The error goes away with the edit itself, without
    // another attempt to save, and the stored code is later just "x" because the spaces are
    // trimmed.
    QTest::keyClicks(code, u"x"_s);
    EXPECT_FALSE(test::child<QLabel>(*dialog, u"customColorCodeError"_s)->isVisible());

    // The palette is a second route on top of the colour dialog. Choosing a swatch hands its value
    // to the dialog below, and the final check that no dialog is open covers both routes.
    OverlayRoute *palette = dialog->pickSwatch();
    test::settle();
    auto *picker = palette->content()->findChild<MaterialPalettePicker *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(test::child<QToolButton>(*picker, u"currentSwatch"_s)->property("argb").toUInt(),
              0xFF443A49u);
    picker->swatch(0xFFE91E63)->click();
    test::settle();
    // Colours are compared as 32-bit ARGB values with the opacity in the top byte, so FF in front
    // means fully opaque.
    EXPECT_EQ(dialog->chosenColor(), 0xFFE91E63u);
    test::child<QLineEdit>(*dialog, u"customColorName"_s)->setText(u" Rose "_s);
    QTest::keyClick(code, Qt::Key_Return, Qt::ControlModifier);
    test::settle();
    ASSERT_EQ(m_custom->customColors().size(), 1);
    EXPECT_EQ(m_custom->customColors()[0].colorCode, u"x"_s);
    EXPECT_EQ(m_custom->customColors()[0].colorName, u"Rose"_s);
    EXPECT_EQ(m_custom->customColors()[0].color, 0xFFE91E63u);
    EXPECT_FALSE(dialogOpen());
}

TEST_F(KitColoursTest, PaletteIsOneTabStopThatTheArrowsAndEnterWork)
{
    m_window.show();
    QApplication::setActiveWindow(&m_window);
    OverlayRoute *route = showDesktopCustomColorDialog(m_page, *m_custom, std::nullopt, m_locale);
    test::settle();
    auto *dialog = route->content()->findChild<CustomColorDialog *>();
    ASSERT_NE(dialog, nullptr);
    auto *well = test::child<QToolButton>(*dialog, u"customColorWell"_s);
    // Text is entered first so that an Enter mistaken for "save" would have something to store;
    // with an empty form the check that no colour was saved would prove little.
    QTest::keyClicks(QApplication::focusWidget(), u"KW"_s);
    // Enter on the well opens the palette, as Space does; it does not save
    well->setFocus(Qt::TabFocusReason);
    QTest::keyClick(well, Qt::Key_Return);
    test::settle();
    EXPECT_TRUE(m_custom->customColors().isEmpty());
    ASSERT_TRUE(dialogOpen());
    auto *picker = m_layer->top()->content()->findChild<MaterialPalettePicker *>();
    ASSERT_NE(picker, nullptr);

    // Tab: the colour held, one shade of the palette (the first: none is marked), Cancel
    auto *current = test::child<QToolButton>(*picker, u"currentSwatch"_s);
    ASSERT_TRUE(current->hasFocus()) << QApplication::focusWidget();
    QStringList visited;
    // The palette has three stops, so the fourth Tab must come round to the first swatch again.
    // That shows both that the focus stays inside the dialog and that the many swatches count as
    // one stop.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(
        visited,
        (QStringList{
            u"swatch_ffffebee"_s, u"paletteCancel"_s, u"currentSwatch"_s, u"swatch_ffffebee"_s}));
    // the arrows: Down a shade, Right a hue, never off the palette
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), picker->swatch(0xFFFFEBEE));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QWidget *moved = QApplication::focusWidget();
    ASSERT_EQ(moved, picker->swatch(0xFFF8BBD0));
    // the one stop moved along
    QTest::keyClick(moved, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), moved);
    QTest::keyClick(moved, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(dialog->chosenColor(), 0xFFF8BBD0u);
    EXPECT_TRUE(well->hasFocus()) << "back on the well";

    // a colour of the palette marked: Tab stops on it
    dialog->pickSwatch();
    test::settle();
    picker = m_layer->top()->content()->findChild<MaterialPalettePicker *>();
    ASSERT_NE(picker, nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker->swatch(0xFFF8BBD0));
    // Esc closes only the palette. The colour dialog underneath stays open with its earlier
    // choice, and the well that opened the palette gets the focus back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    test::settle();
    EXPECT_TRUE(well->hasFocus()) << "Esc: back on the well";
    EXPECT_EQ(dialog->chosenColor(), 0xFFF8BBD0u);
}

TEST_F(KitColoursTest, InspectorPaneOverTheSignedInObjects)
{
    // The pane is built here from a user scope, as in the signed-in application, and not from the
    // fixture's repositories. The factories share m_db, and each is registered with a function
    // that disposes of what it made.
    UserScope scope(u"user"_s);
    scope.registerFactory<ProjectsRepository>(
        [this](UserScope &) { return std::make_unique<PowerSyncProjectsRepository>(m_db); },
        [](ProjectsRepository &r) { r.dispose(); });
    scope.registerFactory<DrillsStockRepository>(
        [this](UserScope &) { return std::make_unique<PowerSyncDrillsStockRepository>(m_db); },
        [](DrillsStockRepository &r) { r.dispose(); });
    scope.registerFactory<CustomColorsRepository>(
        [this](UserScope &) {
            return std::make_unique<PowerSyncCustomColorsRepository>(u"user"_s, m_db);
        },
        [](CustomColorsRepository &r) { r.dispose(); });
    ProjectsRepository &projects = scope.get<ProjectsRepository>();
    settle();
    // The insert returns a variant, and std::get throws if it does not hold a Project. The stored
    // copy is needed because it carries the document id that goes into the pane's object name.
    const Project stored = std::get<Project>(test::runTask(projects.insertProject(
        Project(DrillType::Round,
                FullOrPartialDrillType::Full,
                ProjectStatusTypes::Started,
                {.bagsRequired =
                     QList<BagsRequiredRecord>{BagsRequiredRecord(DrillType::Round, u"310"_s)}}))));
    settle();
    const auto pane = desktopColorsInspectorPane(scope, m_locale, m_colorCodes);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->tab, InspectorTab::Colors);
    QWidget *made = pane->make(stored, m_page);
    m_page->layout()->addWidget(made);
    m_window.show();
    test::settle();
    EXPECT_EQ(made->objectName(), u"colors-"_s + *stored.documentID());
    EXPECT_EQ(test::child<QLabel>(*made, u"colorsCount"_s)->text(), u"1 color"_s);
    QTest::mouseClick(test::child<QPushButton>(*made, u"addColorsButton"_s), Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(m_layer->top()->name(), u"Colors Picker"_s);
    EXPECT_EQ(m_layer->routes().size(), 1) << "one press, one picker";
    // The order matters: the picker and the pane work with repositories owned by the scope, so
    // both must be gone before scope.end() disposes of those.
    m_layer->popAll();
    delete made;
    test::settle();
    scope.end();
    settle();
}

TEST_F(KitColoursTest, Screenshots)
{
    // A finished kit that also uses 321 gives the find-more view another kit to list. showPane
    // then stores the main kit, so m_kitId refers to that one from here on.
    store({u"321"_s}, {}, ProjectStatusTypes::CompletedKept);
    auto *pane = showPane({u"310"_s, u"321"_s, u"3865"_s, u"797"_s, u"907"_s, u"ab1"_s},
                          {notEnough(u"321"_s, 1.5)});
    setStock(u"310"_s, DrillType::Round, 2);
    setStock(u"321"_s, DrillType::Round, 0.5);
    setStock(u"797"_s, DrillType::Square, 3);
    m_window.resize(900, 760);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        // The pane stays alive while the language changes and has to update its own texts, whereas
        // the sheets and pickers are built anew in each round.
        m_locale.setLocale(language);
        test::settle();
        test::writeScreenshot(*pane, u"kit_colours_pane"_s, language);
        openDialog(u"310"_s);
        test::writeScreenshot(m_window, u"kit_colour_sheet"_s, language);
        // Each route is popped before the next one opens, so no picture shows an earlier dialog
        // behind the current one.
        m_layer->popAll();
        openDialog(u"321"_s);
        test::writeScreenshot(m_window, u"kit_colour_sheet_find_more"_s, language);
        m_layer->popAll();
        ColorsPickerServices services{
            m_custom.get(), m_projects.get(), &m_colorCodes, nullptr, &m_analytics, &m_locale};
        showDesktopColorsPicker(m_page, services, {u"310"_s, u"321"_s}, m_kitId);
        test::writeScreenshot(m_window, u"kit_colours_picker"_s, language);
        m_layer->popAll();
        showDesktopCustomColorDialog(m_page, *m_custom, std::nullopt, m_locale);
        test::writeScreenshot(m_window, u"custom_colour_dialog"_s, language);
        m_layer->popAll();
        test::settle();
    }
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz
