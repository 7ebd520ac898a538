// The colours tab over the real local database: the wall and its counts, the no-matches view,
// the sidebar filters, the inspector's stock field and kits, and the screenshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "blocs/color_details_cubit.h"
#include "blocs/colors_tab_bloc.h"
#include "colors_tab_fixture.h"
#include "desktop/colors/colors_sidebar_filters.h"
#include "desktop/colors/colors_wall_model.h"
#include "desktop/colors/colors_wall_view.h"
#include "desktop/colors/desktop_colors_page.h"
#include "desktop/kit_colours/color_swatch_tile.h"
#include "desktop/kit_colours/custom_color_dialog.h"
#include "desktop/projects/kit_page_parts.h"
#include "desktop/shell/desktop_sidebar.h"
#include "desktop_test_support.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "services/projects_flow.h"
#include "widget_helpers.h"
#include "widgets/desktop_filter_row.h"
#include "widgets/desktop_search_field.h"
#include "widgets/desktop_sidebar_stats.h"

using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace dazz {
namespace {

// Takes the place of the app's navigation: opening a kit only calls back and notes its name, and
// the other actions do nothing.
class OpeningFlow final : public ProjectsFlow
{
public:
    explicit OpeningFlow(std::function<void()> onOpen)
        : m_onOpen(std::move(onOpen))
    {}

    bool canEdit() const override { return false; }

    QCoro::Task<> createProject(QPointer<QObject>, bool, QString, std::optional<QString>) override
    {
        co_return;
    }

    void editProject(QObject *, const Project &) override {}

    void openProject(QObject *, const Project &project) override
    {
        // Called before anything else, so the callback sees the stock just as it is when the kit
        // opens.
        m_onOpen();
        opened.append(project.projectName().value_or(QString()));
    }

    void onEditorFinished(QObject *, const ProjectEditorResult &) override {}

    QStringList opened;

private:
    std::function<void()> m_onOpen;
};

// A catalogue of `count` DMC colours numbered 1 to count, and one Aurora Borealis colour.
AssetReader syntheticCatalogues(int count)
{
    // The count is captured by value because the reader is called after this function has
    // returned. A path that is neither of the two catalogues gets a table with just its header, so
    // it loads as empty.
    return [count](const QString &path) -> QByteArray {
        QByteArray table = "id;code;name;hex\r\n";
        if (path.endsWith(u"dmc_colors.csv"_s)) {
            // The id and the code are both the number i. The colour value has six hex digits
            // throughout the counts used here: #102091 for i = 1 and #149087 for i = 2999.
            for (int i = 1; i <= count; ++i)
                table += QByteArray::number(i) + ';' + QByteArray::number(i) + ";Shade "
                         + QByteArray::number(i) + ";#" + QByteArray::number(0x102030 + i * 97, 16)
                         + "\r\n";
        }
        if (path.endsWith(u"ab_colors.csv"_s))
            table += "ab1;AB1;Opal;#F3EFF8\r\n";
        return table;
    };
}

class ColorsPageTest : public test::ColorsTabFixture
{
protected:
    void SetUp() override
    {
        // Comes first, as showPage() later needs the stores that the base fixture holds.
        ColorsTabFixture::SetUp();
        applyAppTheme(*qApp, false);
        m_locale.install();
        m_locale.initialize();
        m_window.resize(1280, 720);
        auto *row = new QHBoxLayout(&m_window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sidebar = new DesktopSidebar(&m_window);
        row->addWidget(m_sidebar);
        m_host = new QWidget(&m_window);
        // Given its parent here, the layout belongs to m_host and is reached through layout() from
        // then on.
        new QHBoxLayout(m_host);
        m_host->layout()->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_host, 1);
        m_layer = new OverlayLayer(&m_window);
    }

    void TearDown() override
    {
        // Dialogs go before the page that may have opened them.
        m_layer->popAll();
        // as the shell ends: the page first (its inspector writes), then the state
        delete m_page;
        // A test may have deleted the page already and set the pointer to null, in which case the
        // delete above does nothing.
        m_page = nullptr;
        // Both waits come before the state is disposed, so that the write started by the closing
        // inspector can finish while the bloc is still there.
        test::settle();
        settle();
        // Empty when a test has not called showPage().
        if (m_bloc)
            m_bloc->dispose();
        m_bloc.reset();
        ColorsTabFixture::TearDown();
    }

    // Builds the tab around one set of stores. The bloc comes first because the sidebar filters
    // and the page both refer to it, and all of them get the same colour lists, either the given
    // ones or the fixture's. It settles before returning, so stock and kits stored earlier are
    // already on the wall.
    DesktopColorsPage &showPage(const ColorCodesService *colors = nullptr)
    {
        const ColorCodesService &codes = colors ? *colors : m_colorCodes;
        m_bloc =
            std::make_unique<ColorsTabBloc>(*m_custom, *m_stock, *m_projects, codes, m_preferences);
        m_bloc->watchAll();
        m_filters = new ColorsSidebarFilters(*m_bloc, *m_stock, *m_custom, codes, m_locale);
        m_sidebar->showFiltersPanel(m_sidebar->addFiltersPanel(m_filters));
        // Passing m_flow here is what makes a click on a kit in the inspector end up in
        // OpeningFlow.
        const ColorInspectorServices services{
            *m_custom, *m_stock, *m_projects, m_locale, &m_flow, nullptr};
        m_page = new DesktopColorsPage(*m_bloc, codes, services, m_host);
        m_host->layout()->addWidget(m_page);
        m_window.show();
        test::settle();
        return *m_page;
    }

    QString subtitle() const { return test::child<QLabel>(*m_page, u"toolbarSubtitle"_s)->text(); }

    bool noMatchesShown() const
    {
        // The message is part of the page even while it is hidden, so its visibility is what
        // counts.
        return test::child<QWidget>(*m_page, u"noMatchingColors"_s)->isVisible();
    }

    // The tile of a colour, by its id: what the wall paints it from.
    QModelIndex tile(const QString &colorId) const { return m_page->wall()->indexOfColor(colorId); }

    // Returns void because the ASSERT macros need it; a failed one leaves only this helper, and
    // the calling test goes on.
    void clickTile(const QString &colorId)
    {
        const QModelIndex index = tile(colorId);
        ASSERT_TRUE(index.isValid()) << colorId.toStdString();
        ColorsWallView *wall = m_page->wall();
        // The rectangle is in the coordinates of the whole wall, so the scroll position is
        // subtracted to get a point in the viewport: a centre at 450 on a wall scrolled by 300 is
        // clicked at 150. Nothing is scrolled here, so the tile has to be in sight already.
        const QRect rect = wall->tileRect(index.parent().row(), index.row());
        QTest::mouseClick(wall->viewport(),
                          Qt::LeftButton,
                          {},
                          rect.center() - QPoint(0, wall->verticalScrollBar()->value()));
        test::settle();
    }

    DesktopFilterRow *row(const QString &name) const
    {
        return test::child<DesktopFilterRow>(*m_filters, name);
    }

    // Null while no colour is selected.
    DesktopColorInspector *inspector() const { return m_page->inspector(); }

    // Looked up anew at each call, because changing the drill type replaces the inspector and its
    // field. It needs an open inspector.
    QLineEdit *field() const { return test::child<QLineEdit>(*inspector(), u"stockField"_s); }

    // Closes the inspector with its own button and lets the write finish.
    void closeInspector()
    {
        QTest::mouseClick(test::child<QToolButton>(*inspector(), u"inspectorClose"_s),
                          Qt::LeftButton);
        test::settle();
        settle();
    }

    // Fixed to English, so the texts compared below do not depend on the machine's language.
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    // Notes the stored stock of 310 at the moment a kit opens, which later shows whether the typed
    // value was written in time.
    OpeningFlow m_flow{[this] { m_storedWhenOpened = stored(u"310"_s, DrillType::Round); }};
    // Starts at a value that no test stores, so a kit that did not open cannot look like a
    // successful write.
    double m_storedWhenOpened = -2;
    QWidget m_window;
    DesktopSidebar *m_sidebar = nullptr;
    QWidget *m_host = nullptr;
    OverlayLayer *m_layer = nullptr;
    std::unique_ptr<ColorsTabBloc> m_bloc;
    ColorsSidebarFilters *m_filters = nullptr;
    DesktopColorsPage *m_page = nullptr;
};

TEST_F(ColorsPageTest, ASearchWithoutMatchesKeepsEveryHeaderAtZero)
{
    DesktopColorsPage &page = showPage();
    // One Aurora Borealis colour and seven DMC colours.
    EXPECT_EQ(subtitle(), u"8 colors"_s);
    QTest::keyClicks(page.searchField()->lineEdit(), u"zzz"_s);
    test::settle();
    EXPECT_EQ(subtitle(), u"0 colors"_s);
    // A search alone leaves the headers standing with a count of 0; the no-matches view needs a
    // stock filter, as in the next test.
    EXPECT_FALSE(noMatchesShown());
    // Stops the test before the loop asks for sections that are not there.
    ASSERT_EQ(page.model().rowCount(), 2);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(page.model().index(s, 0).data(ColorsWallModel::SectionCountRole).toInt(), 0);
}

TEST_F(ColorsPageTest, InStockOnlyWithoutStockOffersClearAll)
{
    DesktopColorsPage &page = showPage();
    // The search text is there so that Clear All has two things to undo, the text and the filter.
    // With no stock set, the filter alone already empties the wall.
    QTest::keyClicks(page.searchField()->lineEdit(), u"31"_s);
    QTest::mouseClick(row(u"colorsInStock"_s), Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(row(u"colorsInStock"_s)->isSelected());
    EXPECT_TRUE(noMatchesShown());
    EXPECT_EQ(subtitle(), u"0 colors"_s);
    QPushButton *clear = test::child<CentredMessage>(page, u"noMatchingColors"_s)->button();
    EXPECT_EQ(clear->text(), u"Clear All"_s);
    QTest::mouseClick(clear, Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(noMatchesShown());
    EXPECT_EQ(page.searchField()->lineEdit()->text(), QString());
    EXPECT_EQ(m_bloc->selectedLeftoversFilter(), FilterLeftoversOptionEnum::ClearFilter);
    EXPECT_TRUE(row(u"colorsAll"_s)->isSelected());
    EXPECT_EQ(subtitle(), u"8 colors"_s);
}

TEST_F(ColorsPageTest, AClosedSectionStillCounts)
{
    DesktopColorsPage &page = showPage();
    ColorsWallView *wall = page.wall();
    // The wall has not been scrolled, so the header's rectangle can be used in the viewport as it
    // is.
    const QRect dmcHeader = wall->headerRect(1);
    QTest::mouseClick(wall->viewport(), Qt::LeftButton, {}, dmcHeader.center());
    test::settle();
    // Taken after the click, because an index from before a model change may no longer be valid.
    const QModelIndex dmc = page.model().index(1, 0);
    EXPECT_FALSE(dmc.data(ColorsWallModel::SectionExpandedRole).toBool());
    EXPECT_EQ(page.model().rowCount(dmc), 0) << "no tiles under a closed header";
    // The count belongs to the section and not to its visible rows, so closing it hides seven
    // tiles and leaves both this number and the subtitle alone.
    EXPECT_EQ(dmc.data(ColorsWallModel::SectionCountRole).toInt(), 7);
    EXPECT_EQ(subtitle(), u"8 colors"_s);
}

TEST_F(ColorsPageTest, TilesShowBagsAndKits)
{
    // A record of 0 bags must look like no record at all, so 3865 ends up with the same empty
    // badge as ecru.
    setStock({{u"310"_s, DrillType::Round, 0.5},
              {u"321"_s, DrillType::Round, 3},
              {u"3865"_s, DrillType::Round, 0}});
    storeKit(DrillType::Round, {u"310"_s});
    // One kit that lists the colour twice is captioned "2 projects", since the caption counts the
    // listings and not the separate kits.
    storeKit(DrillType::Round, {u"321"_s, u"321"_s});
    showPage();

    struct Case
    {
        QString colorId;
        QString badge;
        QString caption;
    };

    const Case cases[] = {
        {u"310"_s, u"0.5"_s, u"1 project"_s},
        {u"321"_s, u"3"_s, u"2 projects"_s},
        {u"3865"_s, QString(), QString()},
        {u"ecru"_s, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colorId.toStdString());
        EXPECT_EQ(tile(c.colorId).data(SwatchBadgeRole).toString(), c.badge);
        EXPECT_EQ(tile(c.colorId).data(SwatchCaptionRole).toString(), c.caption);
    }
}

TEST_F(ColorsPageTest, TheSameCellsChangeInPlaceAndANewListKeepsTheFirstVisibleColour)
{
    ColorCodesService big{syntheticCatalogues(400)};
    // Loads the big catalogue before the page is built on it.
    test::runTask(big.colorsFuture());
    DesktopColorsPage &page = showPage(&big);
    ColorsWallView *wall = page.wall();
    // Both spies start after the page is filled, so they count only what the test causes.
    QSignalSpy resets(&page.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&page.model(), &QAbstractItemModel::dataChanged);
    // Row 200 of the DMC section is colour 201, since rows start at 0 and ids at 1. It is scrolled
    // into view and then given stock.
    const QRect target = wall->tileRect(1, 200);
    wall->verticalScrollBar()->setValue(target.top() - 100);
    // Read back instead of assumed, as the scroll bar limits what it is given to its range.
    const int scrolled = wall->verticalScrollBar()->value();

    setStock({{u"201"_s, DrillType::Round, 2}});
    // New stock for the same tiles must arrive as changed data; a reset could throw away the
    // scroll position checked below.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(wall->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(tile(u"201"_s).data(SwatchBadgeRole).toString(), u"2"_s);

    // a search drops colours above: the first visible one stays where it was
    const QModelIndex first = wall->indexAt(QPoint(60, ColorsWallView::kMetrics.headerHeight + 60));
    ASSERT_TRUE(first.isValid());
    // The id is kept and not the index, because the reset caused by the search makes old indexes
    // invalid.
    const QString firstId = first.data(SwatchIdRole).toString();
    // The tile's distance from the top of the viewport, which has to be the same after the list
    // gets shorter above it.
    const int firstY = wall->tileRect(first.parent().row(), first.row()).top()
                       - wall->verticalScrollBar()->value();
    QTest::keyClicks(page.searchField()->lineEdit(), u"shade"_s);
    test::settle();
    // Five letters are typed, yet the model is reset just once.
    EXPECT_EQ(resets.count(), 1);
    const QModelIndex again = tile(firstId);
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(wall->tileRect(again.parent().row(), again.row()).top()
                  - wall->verticalScrollBar()->value(),
              firstY);
}

TEST_F(ColorsPageTest, TheInspectorFollowsSelectionAndDrillType)
{
    DesktopColorsPage &page = showPage();
    clickTile(u"310"_s);
    ASSERT_NE(inspector(), nullptr);
    EXPECT_EQ(inspector()->colorId(), u"310"_s);
    EXPECT_EQ(inspector()->width(), 340);
    EXPECT_TRUE(tile(u"310"_s).data(SwatchSelectedRole).toBool());

    // filtered off the wall, it stays open
    QTest::keyClicks(page.searchField()->lineEdit(), u"blanc"_s);
    test::settle();
    EXPECT_FALSE(tile(u"310"_s).isValid());
    ASSERT_NE(inspector(), nullptr);
    EXPECT_EQ(inspector()->colorId(), u"310"_s);

    // another drill type: a new inspector for the same colour
    const QPointer<DesktopColorInspector> before = inspector();
    QTest::mouseClick(row(u"colorsDrillSquare"_s), Qt::LeftButton);
    test::settle();
    // The guarded pointer turns null when the old inspector is deleted. Comparing plain addresses
    // would prove less, as a new object may get the same one.
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(inspector(), nullptr);
    EXPECT_EQ(inspector()->colorId(), u"310"_s);
    EXPECT_EQ(inspector()->drillType(), DrillType::Square);
    EXPECT_EQ(test::child<QLabel>(*inspector(), u"inspectorDrillType"_s)->text(), u"Square"_s);

    // Escape closes it; a second Escape changes nothing
    page.setFocus();
    // Sent to the page itself after it takes the focus, so the key does not go to the inspector's
    // stock field.
    QTest::keyClick(&page, Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(inspector(), nullptr);
    EXPECT_EQ(page.selectedColorId(), std::nullopt);
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(inspector(), nullptr);
}

TEST_F(ColorsPageTest, SidebarCountsStockRecordsOfTheShownType)
{
    ColorCodesService big{syntheticCatalogues(2999)};
    test::runTask(big.colorsFuture());
    // These ten bring the total to 2999 + 1 + 10 = 3010 colours.
    for (int i = 0; i < 10; ++i)
        m_custom->addNewCustomColor(std::nullopt, u"C%1"_s.arg(i), std::nullopt);
    QList<StockTotal> totals;
    for (int i = 1; i <= 40; ++i)
        totals.append({QString::number(i), DrillType::Round, 0.5});
    // It still counts as a square record below, which shows that the drill type rows count stock
    // records and not tiles on the wall.
    totals.append({u"gone"_s, DrillType::Square, 2}); // a colour no list holds any more
    setStock(totals);
    showPage(&big);
    m_bloc->onSwitchedDrillType(DrillType::Round);
    test::settle();
    EXPECT_EQ(row(u"colorsAll"_s)->count(), 3010);
    EXPECT_EQ(row(u"colorsInStock"_s)->count(), 40);
    // All colours without round stock: 3010 - 40 = 2970.
    EXPECT_EQ(row(u"colorsOutOfStock"_s)->count(), 2970);
    EXPECT_EQ(row(u"colorsDrillRound"_s)->count(), 40);
    EXPECT_EQ(row(u"colorsDrillSquare"_s)->count(), 1);
    EXPECT_TRUE(row(u"colorsDrillRound"_s)->isSelected());
    // Forty records of half a bag make 20; the 2 bags of square drills are left out while round
    // ones are shown.
    EXPECT_THAT(test::child<DesktopSidebarStats>(*m_filters, u"sidebarStats"_s)->stats(),
                ElementsAre(std::pair(u"Bags in stock"_s, u"20"_s)));
}

TEST_F(ColorsPageTest, CtrlNOpensANewCustomColour)
{
    DesktopColorsPage &page = showPage();
    // The shortcuts are sent to the page, so it takes the focus first.
    page.setFocus();
    QTest::keyClick(&page, Qt::Key_N, Qt::ControlModifier);
    test::settle();
    ASSERT_FALSE(m_layer->isEmpty());
    EXPECT_NE(m_layer->top()->content()->findChild<CustomColorDialog *>(), nullptr);
    // The dialog has to go before the next shortcut, or the search field could not take the focus
    // from under it.
    m_layer->popAll();
    test::settle();
    QTest::keyClick(&page, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(page.searchField()->lineEdit()->hasFocus());
}

TEST_F(ColorsPageTest, InspectorStepsAndWritesTheField)
{
    setStock({{u"310"_s, DrillType::Round, 2.5}});
    showPage();
    m_bloc->onSwitchedDrillType(DrillType::Round);
    clickTile(u"310"_s);
    EXPECT_EQ(field()->text(), u"2.5"_s);
    // One press adds half a bag, 2.5 to 3, and stores it at once, without closing the inspector.
    QTest::mouseClick(test::child<QToolButton>(*inspector(), u"stockPlus"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(field()->text(), u"3"_s);
    EXPECT_EQ(stored(u"310"_s, DrillType::Round), 3);

    field()->setFocus();
    field()->selectAll();
    // A comma is taken as the decimal sign; on Return the value is stored as 1.5 and the field is
    // rewritten with a point.
    QTest::keyClicks(field(), u"1,5"_s);
    QTest::keyClick(field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(u"310"_s, DrillType::Round), 1.5);
    EXPECT_EQ(field()->text(), u"1.5"_s);

    field()->setFocus();
    field()->selectAll();
    // The x and the minus are refused while typing, but the two points get through. What remains
    // is not a number, so closing must leave the stored 1.5 alone.
    QTest::keyClicks(field(), u"1.2.3x-"_s);
    EXPECT_EQ(field()->text(), u"1.2.3"_s) << "only digits, points and commas";
    closeInspector();
    EXPECT_EQ(stored(u"310"_s, DrillType::Round), 1.5);
}

TEST_F(ColorsPageTest, InspectorWithoutStockStartsAtZeroAndClosingStoresIt)
{
    showPage();
    clickTile(u"3865"_s);
    EXPECT_EQ(field()->text(), u"0"_s);
    // There is nothing to take away at 0, so the button is off from the start.
    EXPECT_FALSE(test::child<QToolButton>(*inspector(), u"stockMinus"_s)->isEnabled());
    EXPECT_EQ(test::child<QLabel>(*inspector(), u"inspectorNoKits"_s)->text(),
              u"Not used in any project yet"_s);
    // Nothing was typed, yet closing writes the 0 shown in the field, so merely looking at a
    // colour leaves a stock record behind.
    closeInspector();
    EXPECT_EQ(stored(u"3865"_s, DrillType::Round), 0);

    // a hand-typed value under half a bag steps to 0 and the minus turns off there
    clickTile(u"321"_s);
    field()->setFocus();
    field()->selectAll();
    QTest::keyClicks(field(), u"0.3"_s);
    auto *minus = test::child<QToolButton>(*inspector(), u"stockMinus"_s);
    // The button follows the text as it is typed, before anything is confirmed.
    EXPECT_TRUE(minus->isEnabled());
    // A full step down from 0.3 would go below zero, so the result stops at 0.
    QTest::mouseClick(minus, Qt::LeftButton);
    settle();
    EXPECT_EQ(field()->text(), u"0"_s);
    EXPECT_FALSE(minus->isEnabled());
}

TEST_F(ColorsPageTest, InspectorListsKitsAndOpensThemAfterWriting)
{
    // Three kits give four lines, as the last one lists the colour twice. Their needs of 2, 0.5
    // and 0 bags cover the plural, the fraction and the line without a need.
    storeKit(DrillType::Round, {u"310"_s}, false, 2, u"Two Bags"_s);
    storeKit(DrillType::Round, {u"310"_s}, false, 0.5, u"Half Bag"_s);
    storeKit(DrillType::Round, {u"310"_s, u"310"_s}, false, 0, u"Twice"_s);
    showPage();
    clickTile(u"310"_s);
    auto *kits = test::child<QListView>(*inspector(), u"inspectorKits"_s);
    QStringList lines;
    for (int r = 0; r < kits->model()->rowCount(); ++r)
        lines.append(kits->model()->index(r, 0).data(Qt::UserRole).toString());
    // Stops the test before the lines are read by position.
    ASSERT_EQ(lines.size(), 4) << "a kit listing the colour twice comes twice";
    EXPECT_EQ(lines[0], u"Needs 2 bags"_s);
    EXPECT_EQ(lines[1], u"Needs 0.5 bags"_s);
    EXPECT_FALSE(lines[2].startsWith(u"Needs"_s)) << "0 bags: the usual line";
    EXPECT_EQ(test::child<QLabel>(*inspector(), u"inspectorKitsHeading"_s)->text(),
              u"USED IN 4 PROJECTS"_s);

    field()->setFocus();
    field()->selectAll();
    // Left without Return, so only the click on the kit can cause the write.
    QTest::keyClicks(field(), u"4"_s);
    QTest::mouseClick(kits->viewport(),
                      Qt::LeftButton,
                      {},
                      kits->visualRect(kits->model()->index(1, 0)).center());
    test::settle();
    // Row 1 was clicked, which is the second kit stored.
    EXPECT_THAT(m_flow.opened, ElementsAre(u"Half Bag"_s));
    EXPECT_EQ(m_storedWhenOpened, 4) << "written before the kit opens";
}

TEST_F(ColorsPageTest, InspectorRetitlesAnEditedCustomColour)
{
    const ColorCodeItem mine = m_custom->addNewCustomColor(0xFF335577u, u"M1"_s, u"Mine"_s);
    settle();
    showPage();
    clickTile(mine.colorId);
    auto *title = test::child<QLabel>(*inspector(), u"inspectorTitle"_s);
    EXPECT_EQ(title->text(), u"Mine"_s);
    // The edit button is there because the colour is a custom one.
    EXPECT_NE(inspector()->findChild<QToolButton *>(u"inspectorEdit"_s), nullptr);
    m_custom->updateCustomColor(0xFF335577u, u"M1"_s, mine.colorId, u"Lagoon"_s);
    // Checked without settling in between, so the title has to change within the update call
    // itself.
    EXPECT_EQ(title->text(), u"Lagoon"_s);

    // the pending value is written when the page goes with the shell
    field()->setFocus();
    field()->selectAll();
    QTest::keyClicks(field(), u"7"_s);
    delete m_page;
    // Keeps TearDown from deleting the page a second time.
    m_page = nullptr;
    settle();
    EXPECT_EQ(stored(mine.colorId, DrillType::Round), 7);
}

TEST_F(ColorsPageTest, Screenshots)
{
    const ColorCodeItem mine = m_custom->addNewCustomColor(0xFF7B5EA7u, u"M1"_s, u"Lavender"_s);
    settle();
    setStock({{u"310"_s, DrillType::Round, 2.5}, {u"321"_s, DrillType::Round, 1}});
    storeKit(DrillType::Round, {u"310"_s}, false, 2, u"Harbour Lights"_s);
    DesktopColorsPage &page = showPage();
    m_bloc->onSwitchedDrillType(DrillType::Round);
    clickTile(u"310"_s);
    Q_UNUSED(mine);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        // The language changes while the page is open, so the pictures also show whether the
        // existing widgets are translated again.
        m_locale.setLocale(language);
        test::settle();
        test::writeScreenshot(m_window, u"colors_page"_s, language);
    }
    // Closes the inspector, which would otherwise stay open beside the empty wall.
    page.select(std::nullopt);
    m_bloc->onSwitchedDrillType(DrillType::Square); // nothing stocked there
    m_bloc->onChangedLeftoversFilter(FilterLeftoversOptionEnum::InStockOnly);
    test::settle();
    // Stops before the pictures are written if the wall still shows colours.
    ASSERT_TRUE(noMatchesShown());
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        test::settle();
        test::writeScreenshot(m_window, u"colors_no_matches"_s, language);
    }
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz
