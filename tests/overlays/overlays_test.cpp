/*
 * Exercises popovers, dialogs, sheets and snack bars in a real window, after checking the
 * placement arithmetic on its own. Two layers carry the routes: page dialogs and sheets go on the
 * navigator's layer, popovers on the root layer of the window. Opening pushes a route; closing it
 * delivers its result and hands the focus back. The tests read results through a nested optional,
 * where the outer one tells whether the route has ended and the inner one whether it brought a
 * value. Calls to settle come between a change and the checks that depend on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "dazz_build_paths.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_day_picker.h"
#include "overlays/desktop_overlays.h"
#include "overlays/message_dialog.h"
#include "overlays/overlay_layer.h"
#include "overlays/popover_layout.h"
#include "overlays/snack_bar.h"
#include "styles/app_theme.h"
#include "utils/fire_and_forget.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

TEST(PopoverLayoutTest, PlacesFlipsAndCapsWithinTheWindow)
{
    const QSize window(1280, 720);

    struct Case
    {
        const char *name;
        PopoverLayout layout;
        QSize content;
        QPoint position;
    };

    // A popover under its anchor starts 4 px below it and one beside it 8 px to the side, and both
    // keep 8 px from the window's edges. Right-aligned at 180 with a width of 200 the first row
    // would start at -20, so it is moved to 8. Near the bottom, 714 + 150 passes the limit of 712,
    // so the popover opens above at 680 - 4 - 150 = 526; with 434 + 278 = 712 it just stays below.
    const Case cases[] = {
        {"under, right-aligned, clamped to the left margin",
         {QRect(100, 100, 80, 30), DesktopPopoverSide::Under, {}, false},
         {200, 100},
         {8, 134}},
        {"under, left-aligned",
         {QRect(100, 100, 80, 30), DesktopPopoverSide::Under, {}, true},
         {200, 100},
         {100, 134}},
        {"under near the bottom opens above",
         {QRect(1000, 680, 100, 30), DesktopPopoverSide::Under, {}, false},
         {200, 150},
         {900, 526}},
        {"under that just fits stays below",
         {QRect(1000, 400, 100, 30), DesktopPopoverSide::Under, {}, false},
         {200, 278},
         {900, 434}},
        {"under near the right edge keeps 8 px",
         {QRect(1250, 100, 30, 30), DesktopPopoverSide::Under, {}, true},
         {320, 100},
         {952, 134}},
        {"beside opens right",
         {QRect(300, 200, 300, 40), DesktopPopoverSide::Beside, {}, false},
         {224, 300},
         {608, 200}},
        {"beside near the right edge opens left",
         {QRect(1150, 200, 100, 40), DesktopPopoverSide::Beside, {}, false},
         {224, 300},
         {918, 200}},
        {"beside with a wanted top above the window",
         {QRect(300, 200, 300, 40), DesktopPopoverSide::Beside, -50, false},
         {224, 300},
         {608, 8}},
        {"beside with a wanted top below the window",
         {QRect(300, 200, 300, 40), DesktopPopoverSide::Beside, 700, false},
         {224, 300},
         {608, 412}},
        {"content larger than the window sticks to the margins",
         {QRect(300, 200, 300, 40), DesktopPopoverSide::Under, {}, false},
         {1400, 900},
         {8, 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Beside, the place on the right is 300 + 300 + 8 = 608. For the anchor at 1150 it would
        // be 1258, which leaves no room for 224 px, so the popover goes to 1150 - 8 - 224 = 918. A
        // wanted top of 700 is pulled up to 720 - 8 - 300 = 412, where the popover ends at the
        // margin.
        EXPECT_EQ(popoverPosition(c.layout, window, c.content), c.position);
    }
}

TEST(PopoverLayoutTest, TallContentGetsTheLargerRoomMinusTheMargin)
{
    const QSize window(1280, 720);

    struct Case
    {
        const char *name;
        PopoverLayout layout;
        QSize max;
    };

    // The gap of 4 and the margin of 8 come off the larger room: above an anchor at 600 that is
    // 600 - 12 = 588, below one that ends at 80 it is 720 - 80 - 12 = 628. The width loses both
    // margins, 1280 - 16 = 1264. In the 10 px window the sums turn negative and are held at 0.
    const Case cases[] = {
        {"more room above",
         {QRect(100, 600, 80, 30), DesktopPopoverSide::Under, {}, false},
         {1264, 588}},
        {"more room below",
         {QRect(100, 50, 80, 30), DesktopPopoverSide::Under, {}, false},
         {1264, 628}},
        {"beside: the window less both margins",
         {QRect(100, 600, 80, 30), DesktopPopoverSide::Beside, {}, false},
         {1264, 704}},
        {"a window smaller than the margins",
         {QRect(0, 0, 4, 4), DesktopPopoverSide::Under, {}, false},
         {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name picks the small window, so a rename must keep its first words or change
        // this test as well.
        const QSize overlay =
            std::string_view(c.name).starts_with("a window") ? QSize(10, 10) : window;
        EXPECT_EQ(popoverMaxSize(c.layout, overlay), c.max);
    }
}

// A window with a root layer and a navigator inside it with its own, as the app has them.
class OverlayTest : public ::testing::Test
{
protected:
    OverlayTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_navigator);
        auto *column = new QVBoxLayout(m_navigator);
        m_anchor->setText(u"Anchor"_s);
        column->addWidget(m_anchor, 0, Qt::AlignRight | Qt::AlignTop);
        column->addStretch();
        m_navigatorLayer = new OverlayLayer(m_navigator);
        // Made after the navigator was added to the window, so it is stacked above the navigator
        // and its layer.
        m_rootLayer = new OverlayLayer(&m_window);
        // The sizes expected further on are worked out from these 1280 by 720 pixels.
        m_window.resize(1280, 720);
        m_window.show();
        // A widget reports hasFocus only while its window is the active one.
        QApplication::setActiveWindow(&m_window);
        settle();
    }

    static QWidget *card(int width, int height)
    {
        auto *content = new QLabel(u"Popover"_s);
        content->setMinimumHeight(height);
        return new DesktopPopoverCard(width, content);
    }

    // Declared before the window, so it outlives the widgets in it.
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    QWidget m_window;
    QWidget *m_navigator = new QWidget;
    QPushButton *m_anchor = new QPushButton;
    OverlayLayer *m_navigatorLayer = nullptr;
    OverlayLayer *m_rootLayer = nullptr;
};

TEST_F(OverlayTest, LayersAreFoundFromInsideAndOutside)
{
    EXPECT_EQ(OverlayLayer::nearest(m_anchor), m_navigatorLayer);
    EXPECT_EQ(OverlayLayer::root(m_anchor), m_rootLayer);
    auto *inside = new QPushButton(u"In a dialog"_s);
    openDesktopPageDialog(
        m_anchor, [inside] { return inside; }, u"Dialog"_s);
    EXPECT_EQ(OverlayLayer::nearest(inside), m_navigatorLayer);
    EXPECT_EQ(OverlayLayer::root(inside), m_rootLayer);
    EXPECT_TRUE(inside->hasFocus()); // the dialog's first control
}

TEST_F(OverlayTest, PopoverReturnsWhatItsContentPopsWith)
{
    std::optional<std::optional<QString>> picked;
    auto *pick = new QPushButton(u"EUR"_s);
    // Starts the wait and goes on at once, so the test can act on the open popover.
    fireAndForget(
        keepResult(showDesktopPopover<QString>(m_anchor, [pick] { return pick; }), &picked),
        u"popover"_s);
    ASSERT_EQ(m_rootLayer->routes().size(), 1);
    EXPECT_FALSE(picked.has_value());
    // right-aligned under the anchor, 4 px below it
    const QRect anchor = rectInOverlay(m_anchor, m_rootLayer);
    EXPECT_EQ(pick->geometry().right(), anchor.right());
    // QRect::bottom is the last row inside the rectangle, so one more row and the gap lead to the
    // popover's top.
    EXPECT_EQ(pick->geometry().top(), anchor.bottom() + 1 + kPopoverGap);

    // popRoute is given the content, not the route, and finds the route to close from there.
    QObject::connect(pick, &QPushButton::clicked, pick, [pick] { popRoute(pick, u"EUR"_s); });
    QTest::mouseClick(pick, Qt::LeftButton);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, std::optional<QString>(u"EUR"_s));
    // No settle comes between the click and these checks: the result and the empty layer are there
    // when the click returns.
    EXPECT_TRUE(m_rootLayer->isEmpty());
    EXPECT_FALSE(m_rootLayer->isVisible()); // the page gets its clicks again
}

TEST_F(OverlayTest, DayPickerTakesTheKeysAndPicksOnceOnADoubleClick)
{
    const QDate first(2024, 1, 1);
    const QDate last(2024, 12, 31);
    {
        SCOPED_TRACE("arrows then Enter");
        std::optional<std::optional<QDate>> picked;
        fireAndForget(
            keepResult(pickDesktopDay(m_anchor, QDate(2024, 5, 10), first, last), &picked),
            u"day"_s);
        auto *calendar = m_window.findChild<QCalendarWidget *>(u"dayPicker"_s);
        ASSERT_NE(calendar, nullptr);
        // The key focus may sit on a widget inside the calendar, and the keys have to go to that
        // one.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(focused == calendar || calendar->isAncestorOf(focused)) << focused;
        // From the 10th, Right leads to the 11th and Down a week on to the 18th, which Enter then
        // picks.
        QTest::keyClick(focused, Qt::Key_Right);
        QTest::keyClick(focused, Qt::Key_Down);
        EXPECT_FALSE(picked.has_value());
        QTest::keyClick(focused, Qt::Key_Return);
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(*picked, std::optional<QDate>(QDate(2024, 5, 18)));
        EXPECT_TRUE(m_rootLayer->isEmpty());
        // Deletes the closed picker now; findChild in the next block could otherwise return the
        // old calendar, which has the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        SCOPED_TRACE("double-click over a dialog beneath");
        // The dialog is here to catch a second close: if both clicks of the double-click popped a
        // route, it would go as well.
        openDesktopPageDialog(
            m_anchor, [] { return new QPushButton(u"In a dialog"_s); }, u"Dialog"_s);
        ASSERT_EQ(m_navigatorLayer->routes().size(), 1);
        std::optional<std::optional<QDate>> picked;
        fireAndForget(
            keepResult(pickDesktopDay(m_anchor, QDate(2024, 5, 10), first, last), &picked),
            u"day"_s);
        ASSERT_EQ(m_rootLayer->routes().size(), 1);
        auto *calendar = m_window.findChild<QCalendarWidget *>(u"dayPicker"_s);
        ASSERT_NE(calendar, nullptr);
        auto *days = calendar->findChild<QTableView *>();
        ASSERT_NE(days, nullptr);
        // the selected day's cell: the 10th in the month's second week
        QModelIndex cell;
        // Looked up by its text, because the column of a date depends on which weekday comes
        // first. The row limit keeps the search in the first weeks, before the days of the next
        // month that fill up the grid.
        for (int row = 1; row < 4 && !cell.isValid(); ++row) {
            for (int column = 0; column < days->model()->columnCount(); ++column) {
                const QModelIndex at = days->model()->index(row, column);
                if (at.data().toString() == u"10"_s)
                    cell = at;
            }
        }
        ASSERT_TRUE(cell.isValid());
        const QPoint at = days->visualRect(cell).center();
        QTest::mouseDClick(days->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(*picked, std::optional<QDate>(QDate(2024, 5, 10)));
        EXPECT_TRUE(m_rootLayer->isEmpty());
        EXPECT_EQ(m_navigatorLayer->routes().size(), 1) << "only the day picker closes";
        m_navigatorLayer->popAll();
    }
}

// In a window whose week starts on another weekday than the default locale's (the app sets
// the chosen language's locale on its window), the chosen day is the marked one, the arrows
// count from it and Enter takes the day they reached.
TEST_F(OverlayTest, DayPickerMarksTheChosenDayInAWindowOfAnotherLocale)
{
    const QLocale sundayFirst(QLocale::English, QLocale::UnitedStates);
    const QLocale mondayFirst(QLocale::German, QLocale::Germany);
    // Takes the locale whose first weekday differs from the default one, so the test has a
    // mismatch on whatever machine it runs.
    m_window.setLocale(QLocale().firstDayOfWeek() == Qt::Monday ? sundayFirst : mondayFirst);
    const QDate thursday(2026, 12, 17);
    std::optional<std::optional<QDate>> picked;
    // The chosen day is also the last one allowed, so Left is an arrow that can move from it.
    fireAndForget(
        keepResult(pickDesktopDay(m_anchor, thursday, QDate(2015, 8, 1), thursday), &picked),
        u"day"_s);
    auto *calendar = m_window.findChild<QCalendarWidget *>(u"dayPicker"_s);
    ASSERT_NE(calendar, nullptr);
    auto *days = calendar->findChild<QTableView *>();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(calendar->selectedDate(), thursday);
    // selectedDate could be right while the grid marks a neighbouring cell, so the current and the
    // selected cell are checked by the text they show.
    EXPECT_EQ(days->currentIndex().data().toString(), u"17"_s);
    const QModelIndexList marked = days->selectionModel()->selectedIndexes();
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked.first().data().toString(), u"17"_s);

    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Left);
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, std::optional<QDate>(QDate(2026, 12, 16)));
    m_window.unsetLocale();
}

// A message without a title starts at the dialog's top margin: no empty title row above it.
TEST_F(OverlayTest, AMessageDialogShowsItsTitleOnlyWhenGivenOne)
{
    for (const QString &title : {u"Email Error"_s, QString()}) {
        SCOPED_TRACE(title.toStdString());
        QDialog *dialog = showMessageDialog(&m_window, title, u"The picture could not be cut."_s);
        settle();
        const auto *message = child<QLabel>(*dialog, u"messageDialogMessage"_s);
        const auto *shownTitle = dialog->findChild<QLabel *>(u"messageDialogTitle"_s);
        if (title.isEmpty()) {
            EXPECT_EQ(shownTitle, nullptr);
            EXPECT_EQ(message->geometry().top(), dialog->layout()->contentsMargins().top());
        } else {
            ASSERT_NE(shownTitle, nullptr);
            EXPECT_EQ(shownTitle->text(), title);
            EXPECT_GT(message->geometry().top(), shownTitle->geometry().bottom());
        }
        dialog->close();
        settle();
    }
}

TEST_F(OverlayTest, BarrierClickAndEscCloseWithoutResultUnlessTheRouteBlocks)
{
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "click outside");
        std::optional<std::optional<int>> result;
        fireAndForget(keepResult(showDesktopPageSheet<int>(
                                     m_anchor, QSize(480, 340), new QLabel(u"Sheet"_s), u"S"_s),
                                 &result),
                      u"sheet"_s);
        ASSERT_EQ(m_navigatorLayer->routes().size(), 1);
        // a click on the sheet itself is not a barrier click
        QTest::mouseClick(m_navigatorLayer->top()->content(), Qt::LeftButton);
        EXPECT_FALSE(result.has_value());
        // Esc goes to whatever has the focus, the click to a point near the corner, well outside
        // the centred 480 by 340 sheet.
        if (esc)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(m_navigatorLayer->top(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, std::nullopt);
        EXPECT_TRUE(m_navigatorLayer->isEmpty());
    }

    // With BarrierRule::Block neither way out works, and the route has to be closed by code.
    auto *blocking = new OverlayRoute(u"Editor"_s, BarrierRule::Block, new QLabel, {});
    m_navigatorLayer->push(blocking);
    QTest::mouseClick(blocking, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(blocking, Qt::Key_Escape);
    EXPECT_EQ(m_navigatorLayer->top(), blocking);
}

TEST_F(OverlayTest, ClosingAnOverlayGivesTheFocusBackToWhatHadIt)
{
    // a page with a field, and an editor on the navigator layer with fields of its own
    auto *pageField = new QLineEdit(m_navigator);
    m_navigator->layout()->addWidget(pageField);
    settle();
    pageField->setFocus();

    struct Case
    {
        const char *name;
        bool fromEditor;    // the overlay opens over an editor route, not over the page
        bool onRootLayer;   // a popover (outer layer) rather than a dialog beside the editor
        bool goneMeanwhile; // what had the focus is deleted while the overlay is open
    };

    const Case cases[] = {
        {"dialog over the page", false, false, false},
        {"popover over the page", false, true, false},
        {"dialog over the editor", true, false, false},
        {"popover over the editor", true, true, false},
        {"the editor's field went away", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QLineEdit> before = pageField;
        OverlayRoute *editor = nullptr;
        QLineEdit *editorFirst = nullptr;
        if (c.fromEditor) {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            editorFirst = new QLineEdit(content);
            before = new QLineEdit(content);
            column->addWidget(editorFirst);
            column->addWidget(before);
            editor = m_navigatorLayer->push(
                new OverlayRoute(u"Editor"_s, BarrierRule::Block, content, {}));
            // The focus is put in the second field, so that giving it back can be told from
            // focusing the editor's first control.
            before->setFocus();
        } else {
            pageField->setFocus();
        }
        ASSERT_TRUE(before->hasFocus());

        auto *inside = new QPushButton(u"Close"_s);
        // Which layer is used matters: a popover stands on the root layer, outside the navigator
        // that holds the editor, while a dialog is pushed right above the editor.
        OverlayRoute *shown = c.onRootLayer ? openDesktopPopover(
                                  m_anchor, [inside] { return inside; }, false)
                                            : openDesktopPageDialog(
                                                m_anchor, [inside] { return inside; }, u"Dialog"_s);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(inside->hasFocus());
        if (c.goneMeanwhile)
            delete before.data();
        QTest::keyClick(inside, Qt::Key_Escape);
        settle();

        if (c.goneMeanwhile) {
            // the editor's first control, not the route, so that its keys still work
            EXPECT_TRUE(editorFirst->hasFocus()) << QApplication::focusWidget();
        } else {
            EXPECT_TRUE(before->hasFocus()) << QApplication::focusWidget();
        }
        // The editor took the focus from the page's field when it was pushed, so closing it must
        // lead back there.
        if (editor)
            m_navigatorLayer->remove(editor);
        settle();
        EXPECT_TRUE(pageField->hasFocus()) << "the page's field once the editor closed too";
    }
}

// A dialog opened right after another window closed (a file dialog, before this window is
// active again): the focus goes back to what had it in this window.
TEST_F(OverlayTest, AnOverlayOpenedFromAnotherWindowGivesTheFocusBackHere)
{
    auto *pageField = new QLineEdit(m_navigator);
    m_navigator->layout()->addWidget(pageField);
    settle();
    pageField->setFocus();
    ASSERT_TRUE(pageField->hasFocus());
    {
        QWidget other;
        auto *otherField = new QLineEdit(&other);
        other.show();
        QApplication::setActiveWindow(&other);
        otherField->setFocus();
        ASSERT_TRUE(otherField->hasFocus());
        auto *inside = new QPushButton(u"Close"_s);
        // Opened while the other window is active, so the application's focus widget is
        // otherField; the overlay has to go by what had the focus in its own window.
        ASSERT_NE(openDesktopPageDialog(
                      m_anchor, [inside] { return inside; }, u"Dialog"_s),
                  nullptr);
        other.hide();
        settle();
    }
    // The window must be active again, or hasFocus would be false for pageField whatever the
    // overlay did.
    QApplication::setActiveWindow(&m_window);
    settle();
    m_navigatorLayer->pop();
    settle();
    EXPECT_TRUE(pageField->hasFocus()) << QApplication::focusWidget();
}

// What opened a dialog went away with what the dialog did (a banner whose review was
// settled): the control after it in its area takes the focus, not the window at large.
TEST_F(OverlayTest, AControlHiddenMeanwhileHandsTheFocusToTheNextInItsArea)
{
    auto *area = new QWidget(m_navigator);
    auto *column = new QVBoxLayout(area);
    auto *banner = new QPushButton(u"Review"_s, area);
    auto *next = new QLineEdit(area);
    column->addWidget(banner);
    column->addWidget(next);
    // A field outside the area, placed above it, so the test fails if the focus just goes to some
    // other control in the window.
    auto *elsewhere = new QLineEdit(m_navigator);
    m_navigator->layout()->addWidget(elsewhere);
    m_navigator->layout()->addWidget(area);
    settle();
    banner->setFocus();
    auto *inside = new QPushButton(u"Change"_s);
    ASSERT_NE(openDesktopPageDialog(
                  m_anchor, [inside] { return inside; }, u"Dialog"_s),
              nullptr);
    // Hidden and not deleted: a pointer to the banner stays valid, so a check for null alone would
    // not notice.
    banner->hide();
    m_navigatorLayer->pop();
    settle();
    EXPECT_TRUE(next->hasFocus()) << QApplication::focusWidget();
}

TEST_F(OverlayTest, ContentThatFocusesItselfKeepsItsChoice)
{
    // an editor puts the cursor in its name field, below its header's buttons
    class Form final : public QWidget
    {
    public:
        Form()
        {
            auto *column = new QVBoxLayout(this);
            // made first: the focus chain's first control
            column->addWidget(new QPushButton(u"Cancel"_s, this));
            name = new QLineEdit(this);
            column->addWidget(name);
        }

        QLineEdit *name = nullptr;

    protected:
        void showEvent(QShowEvent *event) override
        {
            QWidget::showEvent(event);
            // The base class runs first, then the form moves the focus to name; the layer must
            // leave it there and not go for Cancel, the first in the chain.
            name->setFocus();
        }
    };

    auto *form = new Form;
    m_navigatorLayer->push(new OverlayRoute(u"Editor"_s, BarrierRule::Block, form, {}));
    EXPECT_TRUE(form->name->hasFocus()) << QApplication::focusWidget();
}

TEST_F(OverlayTest, PopRemoveAndPopUntilEndEveryRouteOnce)
{
    std::vector<OverlayRoute *> routes;
    // Sized up front: keepResult is given the address of an element, which would dangle if the
    // vector grew.
    std::vector<std::optional<std::optional<int>>> results(4);
    for (int i = 0; i < 4; ++i) {
        auto *route = new OverlayRoute(QString::number(i), BarrierRule::Dismiss, new QLabel, {});
        routes.push_back(m_navigatorLayer->push(route));
        fireAndForget(keepResult(resultOf<int>(route), &results[i]), u"route"_s);
    }
    // remove takes a route out of the middle and passes 7 as its result; popUntil then ends those
    // above routes[0], which stays.
    m_navigatorLayer->remove(routes[1], 7); // direct removal leaves those above
    EXPECT_EQ(results[1], std::optional<std::optional<int>>(7));
    EXPECT_EQ(m_navigatorLayer->top(), routes[3]);
    m_navigatorLayer->popUntil(routes[0]);
    EXPECT_EQ(m_navigatorLayer->routes(), QList<OverlayRoute *>{routes[0]});
    // std::in_place fills the outer optional with an empty inner one; a plain std::nullopt would
    // leave the outer one empty, as if the route were still open.
    EXPECT_EQ(results[3], std::optional<std::optional<int>>(std::in_place, std::nullopt));
    m_navigatorLayer->popAll();
    EXPECT_TRUE(m_navigatorLayer->isEmpty());
    for (const auto &result : results)
        EXPECT_TRUE(result.has_value());
}

TEST_F(OverlayTest, WindowResizeClosesThePopoverAndWhatStandsAboveIt)
{
    openDesktopPopover(
        m_anchor, [] { return card(300, 120); }, false);
    OverlayRoute *popover = m_rootLayer->top();
    // a beside popover opened from it, as the tag editor is: no pageUnder of its own
    DesktopPopoverRequest beside;
    beside.anchor = popover->content()->geometry();
    beside.side = DesktopPopoverSide::Beside;
    // Pushed straight onto the layer, so nothing of its own reacts to a resize; it closes here
    // because the popover under it does.
    pushDesktopPopover(*m_rootLayer, beside, card(224, 80));
    settle(); // the first size seen is only recorded
    ASSERT_EQ(m_rootLayer->routes().size(), 2);

    m_window.resize(1000, 720); // width alone
    settle();
    EXPECT_TRUE(m_rootLayer->isEmpty());

    pushDesktopPopover(*m_rootLayer, beside, card(224, 80));
    m_window.resize(1000, 600);
    settle();
    EXPECT_EQ(m_rootLayer->routes().size(), 1); // unwrapped: a resize leaves it open

    openDesktopPopover(
        m_anchor, [] { return card(300, 120); }, false);
    m_window.resize(1000, 500); // height alone: the popover takes the one under it along
    settle();
    EXPECT_TRUE(m_rootLayer->isEmpty());
}

TEST_F(OverlayTest, PopoverOverASheetClosesDownToTheSheet)
{
    auto *inSheet = new QPushButton(u"Currency"_s);
    openDesktopPageSheet(m_anchor, QSize(480, 340), inSheet, u"Sheet"_s);
    // The popover is on the root layer although its anchor is in a sheet on the navigator layer,
    // so closing it on a resize must not reach the sheet.
    openDesktopPopover(
        inSheet, [] { return card(320, 200); }, true);
    ASSERT_EQ(m_rootLayer->routes().size(), 1);
    settle();
    m_window.resize(1100, 720);
    settle();
    EXPECT_TRUE(m_rootLayer->isEmpty());
    EXPECT_EQ(m_navigatorLayer->routes().size(), 1); // the sheet under it stays
}

// Two fields and a button, as the forced-update dialog or a sheet has them.
QWidget *formOf(const QString &name)
{
    auto *form = new QWidget;
    form->setObjectName(name);
    auto *column = new QVBoxLayout(form);
    for (const QString &field : {u"first"_s, u"second"_s}) {
        auto *edit = new QLineEdit;
        // Named after the form and the field, as in forced:first, so that a test can look one up
        // and a failure can name it.
        edit->setObjectName(name + u":"_s + field);
        column->addWidget(edit);
    }
    column->addWidget(new QPushButton(u"Go"_s));
    return form;
}

TEST_F(OverlayTest, FocusStaysInTheTopmostModalRouteWhateverStandsUnder)
{
    auto *pageEdit = new QLineEdit(m_navigator);
    pageEdit->setObjectName(u"page"_s);
    // A child added to a window already shown stays hidden until it is shown itself, and a hidden
    // widget can't take the focus.
    pageEdit->show();

    struct Case
    {
        const char *name;
        bool sheetUnder;
        bool popoverUnder;
    };

    const Case cases[] = {
        {"only the page under it", false, false},
        {"a sheet open on the navigator", true, false},
        {"a popover open over a sheet", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same field serves all three rounds, and the check that nothing was typed into it
        // needs it empty.
        pageEdit->clear();
        pageEdit->setFocus();
        if (c.sheetUnder)
            openDesktopPageSheet(m_anchor, QSize(480, 340), formOf(u"sheet"_s), u"Sheet"_s);
        if (c.popoverUnder) {
            openDesktopPopover(
                m_anchor, [] { return new DesktopPopoverCard(300, formOf(u"popover"_s)); }, false);
        }
        settle();
        // the update prompt: over everything, closed by nothing the user does
        auto *forced = new OverlayRoute(u"forced"_s, BarrierRule::Block, formOf(u"forced"_s), {});
        m_rootLayer->push(forced);
        settle();
        ASSERT_TRUE(forced->isAncestorOf(QApplication::focusWidget()));

        const auto stepFocus = [&](Qt::KeyboardModifiers modifiers, const char *step) {
            // Five presses are more than the form's three controls, so the focus must wrap round
            // at least once in either direction.
            for (int press = 0; press < 5; ++press) {
                SCOPED_TRACE(step);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                EXPECT_TRUE(forced->isAncestorOf(QApplication::focusWidget()))
                    << "press " << press << " left it for "
                    << QApplication::focusWidget()->objectName().toStdString();
            }
        };
        stepFocus(Qt::ShiftModifier, "Shift+Tab");
        stepFocus(Qt::NoModifier, "Tab");
        // something under it taking the focus does not keep it either
        pageEdit->setFocus();
        // Checked without a settle in between: the focus has to be back by the time setFocus
        // returns.
        EXPECT_TRUE(forced->isAncestorOf(QApplication::focusWidget()));
        // Keys show where input really lands: the x must reach none of the fields outside the
        // forced route.
        QTest::keyClicks(QApplication::focusWidget(), u"x"_s);
        EXPECT_TRUE(pageEdit->text().isEmpty());
        for (auto *edit : m_window.findChildren<QLineEdit *>()) {
            if (!forced->isAncestorOf(edit)) {
                EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
            }
        }
        // Shift+Tab from the first field wraps round to the dialog's last control
        child<QLineEdit>(*forced, u"forced:first"_s)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_TRUE(qobject_cast<QPushButton *>(QApplication::focusWidget()));
        // Ends the Block route as well, so the next round starts with both layers empty.
        m_rootLayer->popAll();
        m_navigatorLayer->popAll();
        settle();
    }
}

TEST_F(OverlayTest, PopoversFadeInAndOutOverATenthOfASecondSheetsDoNot)
{
    // Gives null for a missing owner and for one without a fade, the outcome expected of sheets.
    const auto fadeOf = [](QObject *owner) -> QVariantAnimation * {
        return owner ? owner->findChild<QVariantAnimation *>(u"opacityFade"_s) : nullptr;
    };
    OverlayRoute *popover = openDesktopPopover(
        m_anchor, [] { return card(200, 80); }, false);
    ASSERT_NE(popover, nullptr);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(popover->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0.0);
    QVariantAnimation *fadeIn = fadeOf(popover);
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_EQ(fadeIn->duration(), 100);
    // Sets the animation's time by hand instead of waiting: half of 100 ms gives half the opacity.
    fadeIn->setCurrentTime(50);
    EXPECT_NEAR(effect->opacity(), 0.5, 0.01);
    fadeIn->setCurrentTime(100);
    settle();
    EXPECT_EQ(popover->graphicsEffect(), nullptr); // drawn straight once shown

    popRoute(popover->content());
    EXPECT_TRUE(m_rootLayer->isEmpty()); // closed at once; only its picture fades
    // The route has left the layer, so what still fades is a separate widget found in the window;
    // it lets clicks through to what lies under it.
    auto *ghost = m_window.findChild<QWidget *>(u"overlayFadeOut"_s);
    ASSERT_NE(ghost, nullptr);
    EXPECT_TRUE(ghost->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVariantAnimation *fadeOut = fadeOf(ghost);
    ASSERT_NE(fadeOut, nullptr);
    EXPECT_EQ(fadeOut->duration(), 100);
    fadeOut->setCurrentTime(100);
    settle();
    EXPECT_EQ(m_window.findChild<QWidget *>(u"overlayFadeOut"_s), nullptr);

    OverlayRoute *sheet =
        openDesktopPageSheet(m_anchor, QSize(480, 340), new QLabel(u"Sheet"_s), u"Sheet"_s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->graphicsEffect(), nullptr);
    EXPECT_EQ(fadeOf(sheet), nullptr);
    m_navigatorLayer->popAll();
    // Checked with no settle after closing, so a picture of the sheet left to fade would still be
    // found.
    EXPECT_EQ(m_window.findChild<QWidget *>(u"overlayFadeOut"_s), nullptr);
}

TEST_F(OverlayTest, SheetKeepsItsSizeWhileTheWindowHasRoom)
{
    m_window.resize(1280, 900);
    settle();
    auto *page = new QLabel(u"Recap"_s);
    openDesktopPageSheet(m_anchor, QSize(520, 800), page, u"Stats Recap Preview"_s);
    QWidget *sheet = m_navigatorLayer->top()->content();
    EXPECT_EQ(sheet->size(), QSize(520, 800));
    EXPECT_EQ(sheet->geometry().center(), m_navigatorLayer->rect().center());
    EXPECT_EQ(m_navigatorLayer->top()->name(), u"Stats Recap Preview"_s);

    // 800 px do not fit into 720: the sheet keeps its width and fits the height
    m_window.resize(1280, 720);
    settle();
    // 24 px stay free above and below, 720 - 48 = 672; the width of 520 has room and isn't
    // touched.
    EXPECT_EQ(sheet->size(), QSize(520, 672));
}

// Fills its whole rectangle, as a highlighted row or a band at a popover's edge does.
class FilledBox final : public QWidget
{
public:
    explicit FilledBox(QColor color)
        : m_color(color)
    {
        setMinimumSize(200, 120);
    }

protected:
    // Paints right into the corners with no rounding of its own, so only the card can keep the
    // colour out of them.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

TEST_F(OverlayTest, PopoverContentKeepsInsideTheRoundedCorners)
{
    const QColor fill(255, 0, 255);
    // a blend of the content with what lies around it: magenta in part, no grey
    const auto partlyFill = [](const QColor &c) {
        // Grey has equal channels and gives 0, the pure fill gives 255, and a half blend of it
        // with white, (255, 127, 255), gives 128. The bounds leave out both ends, so slight colour
        // differences don't count.
        const int tint = std::min(c.red(), c.blue()) - c.green();
        return tint > 20 && tint < 235;
    };
    test::writeScreenshot(m_window, u"popover_corners"_s, u"en"_s, [&] {
        // The callback runs once for each theme, so it clears the layer before it opens a popover
        // again.
        m_rootLayer->popAll();
        auto *box = new FilledBox(fill);
        openDesktopPopover(
            m_anchor, [box] { return new DesktopPopoverCard(240, box); }, false);
    });
    settle(); // the first theme's popover is gone
    auto *card = m_window.findChild<DesktopPopoverCard *>();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(m_window.findChildren<DesktopPopoverCard *>().size(), 1);
    const QPoint origin = card->mapTo(&m_window, QPoint(0, 0));
    // its fixed width holds, right-aligned under the anchor
    EXPECT_EQ(origin.x() + card->width() - 1, rectInOverlay(m_anchor, m_rootLayer).right());
    for (const QString &theme : {u"light"_s, u"dark"_s}) {
        SCOPED_TRACE(theme.toStdString());
        const QImage shot(QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u"/popover_corners_"_s + theme
                          + u"_en.png"_s);
        ASSERT_FALSE(shot.isNull());
        // The last pixel inside the card, as coordinates start at 0; the corners are sampled one
        // pixel further in.
        const QPoint far(card->width() - 1, card->height() - 1);
        const auto at = [&](QPoint p) { return shot.pixelColor(origin + p); };
        for (const QPoint corner : {QPoint(1, 1), QPoint(far.x() - 1, 1), far - QPoint(1, 1)})
            EXPECT_FALSE(partlyFill(at(corner)) || at(corner) == fill) << corner.x();
        // along the straight edges the content reaches the border
        EXPECT_EQ(at(QPoint(4, card->height() / 2)), fill);
        // Away from the corners, 4 px in, the content's pure colour must show, so the clipping
        // takes nothing from the straight edges.
        EXPECT_EQ(at(QPoint(card->width() / 2, 4)), fill);
    }
    m_rootLayer->popAll();
}

TEST_F(OverlayTest, PageDialogGrowsWithItsContentUpToItsBounds)
{
    auto *content = new QLabel(u"Leftovers"_s);
    content->setMinimumSize(300, 200);
    openDesktopPageDialog(
        m_anchor, [content] { return content; }, u"Add Leftovers"_s);
    QWidget *dialog = m_navigatorLayer->top()->content();
    EXPECT_EQ(dialog->size(), QSize(302, 202)); // the content and its 1-px border
    // Both sizes exceed the bounds: the width stops at 520 and the height at 720 - 64 = 656.
    content->setMinimumSize(900, 2000);
    settle();
    EXPECT_EQ(dialog->size(), QSize(520, 656)); // 720 less 32 on each side
}

TEST_F(OverlayTest, SnackBarFromAPageDialogShowsInsideIt)
{
    auto *windowHost = new SnackBarHost(&m_window);
    auto *content = new QPushButton(u"Move spares"_s);
    openDesktopPageDialog(
        m_anchor, [content] { return content; }, u"Spares Review"_s);
    // The host is found from the widget passed in: content leads to the one in the dialog,
    // m_anchor to the window's.
    SnackBarHost *host = showSnackBar(content, u"Moved"_s);
    EXPECT_NE(host, windowHost);
    EXPECT_TRUE(m_navigatorLayer->top()->content()->isAncestorOf(host));
    EXPECT_TRUE(host->isShowingMessage());
    EXPECT_FALSE(windowHost->isShowingMessage());
    EXPECT_EQ(showSnackBar(m_anchor, u"Saved"_s), windowHost);
}

TEST(SnackBarTest, NewMessageReplacesTheShownOneAndTheActionRunsOnce)
{
    // Declared before the window, so it outlives the host that uses it. The test moves time on
    // through advance, so no real waiting is needed.
    FakeClock clock;
    QWidget window;
    window.resize(900, 600);
    auto *host = new SnackBarHost(&window, &clock);
    window.show();
    int undos = 0;
    host->showMessage(u"Kit deleted"_s, SnackBarAction{u"Undo"_s, [&] { ++undos; }}, 6s);
    EXPECT_EQ(host->label()->text(), u"Kit deleted"_s);
    EXPECT_TRUE(host->actionButton()->isVisible());
    QTest::mouseClick(host->actionButton(), Qt::LeftButton);
    // The first click has used up the message, so the second must not run the action again.
    QTest::mouseClick(host->actionButton(), Qt::LeftButton);
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(host->isShowingMessage());

    host->showMessage(u"Kit deleted"_s, SnackBarAction{u"Undo"_s, [&] { ++undos; }}, 6s);
    host->showMessage(u"Saved"_s, std::nullopt, 4s); // replaces it, and its action
    EXPECT_EQ(host->label()->text(), u"Saved"_s);
    EXPECT_FALSE(host->actionButton()->isVisible());
    // 3999 ms is one short of the 4 s of the second message; the 6 s of the first no longer count.
    clock.advance(3999ms);
    EXPECT_TRUE(host->isShowingMessage());
    clock.advance(1ms);
    EXPECT_FALSE(host->isShowingMessage());
    EXPECT_EQ(undos, 1);
    // within the window, 24 px above its bottom edge
    EXPECT_EQ(host->geometry().bottom(), 600 - 24 - 1);
}

} // namespace
} // namespace dazz::test
