// The leftovers page, the finish prompt and the spares review over the real local database:
// typed amounts, the summary, adding with Undo, the prompt's answers, the banner's rule,
// moving spares with Undo and keeping them across a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/project_colors_controller.h"
#include "colour_test_catalogue.h"
#include "desktop/leftovers/leftover_row.h"
#include "desktop/leftovers/leftovers_flow.h"
#include "desktop/leftovers/leftovers_parts.h"
#include "desktop/leftovers/project_leftovers_page.h"
#include "desktop/leftovers/spares_review.h"
#include "desktop_test_support.h"
#include "in_memory_preferences.h"
#include "kit_colours_database.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/snack_bar.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository_powersync.h"
#include "services/analytics_manager.h"
#include "time_tracking_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using test::child;

// Fixture that drives real widgets in a shown window against the base class's database. Tests
// store a kit and set stock first, then open a page or controller on them. Since that work
// finishes asynchronously, each step is followed by finish() before anything is checked. Results
// are read both from the widgets and back from the stored stock.
class LeftoversTest : public test::KitColoursDatabase
{
protected:
    LeftoversTest()
        : KitColoursDatabase(test::catalogueReader())
    {}

    // The base class goes first because the rest relies on its database. Theme and locale are in
    // place before any page is built, so its texts and screenshots come out in English and in the
    // light look.
    void SetUp() override
    {
        KitColoursDatabase::SetUp();
        applyAppTheme(*qApp, false);
        m_locale.install();
        m_locale.initialize();
        // The size matters to RowsAreBuiltAsTheyScrollIn: 40 rows must not fit into this height,
        // or there would be nothing left to build on scrolling.
        m_window.resize(760, 820);
        // The window owns both the layer and the snack bar host as their parent, so neither is
        // deleted by hand.
        m_layer = new OverlayLayer(&m_window);
        new SnackBarHost(&m_window);
        m_window.show();
    }

    // Overlays are closed and their pending work is run while the database still exists. Only then
    // is the base class allowed to take it down.
    void TearDown() override
    {
        m_layer->popAll();
        test::settle();
        KitColoursDatabase::TearDown();
    }

    // Stores a completed kit with one entry per colour, all of the given type, and returns the id
    // under which the kit is later looked up. The type is Square unless stated, so spares set
    // under Round or Special count as another type for the review tests.
    QString store(const QStringList &colorIds,
                  DrillType type = DrillType::Square,
                  const QString &name = u"Sunset"_s)
    {
        return storeKit(Project(type,
                                FullOrPartialDrillType::Full,
                                ProjectStatusTypes::CompletedKept,
                                {.projectName = name, .bagsRequired = bagsFor(type, colorIds, 1)}));
    }

    // The user's own colours, so a kit can hold as many as a test needs.
    QStringList customColours(int count)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            ids.append(
                m_custom->addNewCustomColor(0xFF336699U, u"C%1"_s.arg(i), u"Blue %1"_s.arg(i))
                    .colorId);
        }
        finish();
        return ids;
    }

    std::shared_ptr<ProjectColorsController> controllerFor(const QString &kitId)
    {
        return followKit(kitId);
    }

    // Opens the page as a dialog over the window and looks for it inside the route's content. The
    // result is null when no route opened or the page is not in it, which is why the tests assert
    // on it before use. The factory holds the controller by value, so the kit's controller
    // outlives this function's own copy for as long as the factory does.
    ProjectLeftoversPage *openPage(const QString &kitId)
    {
        auto controller = controllerFor(kitId);
        OverlayRoute *route = openDesktopPageDialog(
            &m_window,
            [this, controller] {
                return new ProjectLeftoversPage(controller, LeftoversEntry::Menu, m_locale);
            },
            u"Add Leftovers"_s);
        finish();
        return route ? route->content()->findChild<ProjectLeftoversPage *>() : nullptr;
    }

    // Sets the total for one colour and type rather than adding to it, then waits so that
    // controllers already watching can take the new amount in before the test goes on.
    void setStock(const QString &colorId, DrillType type, double bags)
    {
        KitColoursDatabase::setStock({StockTotal{colorId, type, bags}});
        finish();
    }

    double stock(const QString &colorId, DrillType type) const { return stockOf(colorId, type); }

    // Alternates the fixture's own settle() with the test::settle() helper, because work done by
    // one can queue work for the other: a click writes to the database, and the changed data then
    // updates widgets. One pass could stop halfway through such a chain.
    void finish()
    {
        for (int i = 0; i < 3; ++i) {
            settle();
            test::settle();
        }
    }

    // There can be more than one host under the window, as an open page may bring its own. The one
    // showing a message wins, and the last such one if several do. With none showing, the first
    // host found is used, which exists because SetUp makes one.
    QLabel *message() const
    {
        SnackBarHost *host = m_window.findChild<SnackBarHost *>();
        for (SnackBarHost *h : m_window.findChildren<SnackBarHost *>()) {
            if (h->isShowingMessage())
                host = h;
        }
        return host->label();
    }

    // The function given here yields English, so expected texts do not depend on the machine's
    // language. Being declared before m_window, the service is destroyed after it, so widgets
    // still in the window go first.
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    QWidget m_window;
    // Not owned here: the layer is a child of m_window and goes with it.
    OverlayLayer *m_layer = nullptr;
};

TEST_F(LeftoversTest, TypedAmountsReadAsBags)
{
    ProjectLeftoversPage *page = openPage(store({u"310"_s}));
    ASSERT_NE(page, nullptr);
    LeftoverRow *row = page->row(u"310"_s);
    ASSERT_NE(row, nullptr);
    // Chip 4 is "Other"; choosing it reveals the field for a typed amount.
    row->chip(4)->click();
    QLineEdit *field = row->typedField();
    ASSERT_TRUE(field->isVisible());

    struct Case
    {
        QString typed;
        QString shown;
        double bags;
    };

    // A comma and a dot both work as the decimal mark. Amounts are rounded to one decimal, so 2.25
    // counts as 2.3 and 0.04 as 0, while the field keeps what was typed. Text that is no number,
    // such as 1.2.3, stays visible but counts as 0. Letters and the minus sign are not accepted,
    // so "a-1" leaves 1, and input stops after seven characters.
    const std::vector<Case> cases{
        {u"1,5"_s, u"1,5"_s, 1.5},
        {u"2.25"_s, u"2.25"_s, 2.3},
        {u"0.04"_s, u"0.04"_s, 0},
        {u"1.2.3"_s, u"1.2.3"_s, 0},
        {u"a-1"_s, u"1"_s, 1},
        {u"12345678"_s, u"1234567"_s, 1234567},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        field->clear();
        // Clearing the field from code is not the same as a user typing, so the page is told of
        // the empty text directly. Each case then starts from no amount instead of the previous
        // one.
        page->typed(u"310"_s, QString());
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_DOUBLE_EQ(page->picks().amountOf(u"310"_s), c.bags);
        EXPECT_EQ(page->addButton()->isEnabled(), c.bags > 0);
    }
}

TEST_F(LeftoversTest, ChipsSummaryAddAndUndo)
{
    const QString kit = store({u"310"_s, u"321"_s, u"797"_s});
    setStock(u"310"_s, DrillType::Square, 2);
    ProjectLeftoversPage *page = openPage(kit);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->summary()->text(), u"Nothing to add yet"_s);
    EXPECT_FALSE(page->addButton()->isEnabled());
    EXPECT_TRUE(page->row(u"310"_s)->chip(0)->isSelected());

    // The picks add up across rows: ½ here and a typed 1 in the next row make 1½ bags in 2 colors.
    page->row(u"310"_s)->chip(1)->click(); // ½
    EXPECT_EQ(page->summary()->text(), u"½ bag in 1 color"_s);
    page->row(u"321"_s)->chip(4)->click(); // Other, then type 1
    QTest::keyClicks(page->row(u"321"_s)->typedField(), u"1"_s);
    EXPECT_EQ(page->summary()->text(), u"1½ bags in 2 colors"_s);
    test::writeScreenshot(m_window, u"leftovers_page"_s, u"en"_s);

    page->addButton()->click();
    finish();
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()))
        << "the keys stay in the page: " << QApplication::focusWidget();
    EXPECT_EQ(message()->text(), u"Added 1½ bags to 2 Square colors"_s);
    // Adding puts the pick on top of what was there: 2 + ½ = 2½ for 310, and 0 + 1 = 1 for 321.
    // The rows then go back to their unpicked state, ready for another round.
    EXPECT_DOUBLE_EQ(stock(u"310"_s, DrillType::Square), 2.5);
    EXPECT_DOUBLE_EQ(stock(u"321"_s, DrillType::Square), 1);
    EXPECT_TRUE(page->row(u"310"_s)->chip(0)->isSelected());
    EXPECT_FALSE(page->row(u"321"_s)->typedField()->isVisible());
    EXPECT_EQ(page->row(u"310"_s)->stock()->text(), u"now 2½"_s);

    // The host is looked up from the page's parent, not from the window, so that the Undo button
    // pressed is the one that belongs to this dialog.
    SnackBarHost *host =
        m_window.findChild<ProjectLeftoversPage *>()->parentWidget()->findChild<SnackBarHost *>();
    ASSERT_NE(host, nullptr);
    host->actionButton()->click();
    finish();
    // Undo restores more than the stock: the picks return to the rows as they were, the typed 1
    // included, and the kit no longer has leftovers recorded on it.
    EXPECT_DOUBLE_EQ(stock(u"310"_s, DrillType::Square), 2);
    EXPECT_DOUBLE_EQ(stock(u"321"_s, DrillType::Square), 0);
    EXPECT_TRUE(page->row(u"310"_s)->chip(1)->isSelected());
    EXPECT_EQ(page->row(u"321"_s)->typedField()->text(), u"1"_s);
    EXPECT_EQ(m_projects->projectByDocumentId(kit)->leftovers(), std::nullopt);
}

// Tab reads the page from the top: the close button, the "Set every color to" chips, each
// row's chips, and the bottom bar's button once there is something to add.
TEST_F(LeftoversTest, TabReadsThePageInOrder)
{
    ProjectLeftoversPage *page = openPage(store({u"310"_s, u"321"_s}));
    ASSERT_NE(page, nullptr);
    // Starts on the close button and collects the name of every widget Tab reaches until focus is
    // back at the start, which is itself not listed. The limit of 40 steps ends the loop if focus
    // never returns; a correct round has at most 14 stops.
    const auto round = [page] {
        QStringList names;
        QWidget *start = page->findChild<QWidget *>(u"closeButton"_s);
        start->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
            names.append(QApplication::focusWidget()->objectName());
        }
        return names.join(u' ').toStdString();
    };
    const QString rows = u"chip0 chip1 chip2 chip3 chipOther chip0 chip1 chip2 chip3 chipOther"_s;
    const QString chips = u"setAll0 setAll1 setAll2 "_s + rows;
    // With no picks the add button is disabled, and Qt's Tab order skips disabled widgets, so the
    // round ends with the last row's chips.
    EXPECT_EQ(round(), chips.toStdString());
    page->row(u"310"_s)->chip(1)->click();
    const QString withAdd = chips + u" addToSpares"_s;
    EXPECT_EQ(round(), withAdd.toStdString());
}

TEST_F(LeftoversTest, ClosingWithPicksAsksFirst)
{
    ProjectLeftoversPage *page = openPage(store({u"310"_s}));
    ASSERT_NE(page, nullptr);
    // A QPointer turns null once its object is deleted, so it shows whether the page is really
    // gone and not merely hidden.
    QPointer<ProjectLeftoversPage> alive(page);
    page->row(u"310"_s)->chip(2)->click();
    QTest::keyClick(page, Qt::Key_Escape);
    finish();
    auto *title = m_window.findChild<QLabel *>(u"questionTitle"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), u"Discard changes?"_s);
    // Answering No keeps the page and its picks: chip 2 still stands for 1 bag afterwards.
    child<QPushButton>(m_window, u"questionNo"_s)->click();
    finish();
    ASSERT_TRUE(alive);
    EXPECT_DOUBLE_EQ(page->picks().amountOf(u"310"_s), 1);
    // Chip 0 takes the pick back, which leaves the page with nothing to lose on closing.
    page->row(u"310"_s)->chip(0)->click();
    page->requestClose();
    finish();
    EXPECT_FALSE(alive); // nothing picked: closes at once
}

TEST_F(LeftoversTest, RowsAreBuiltAsTheyScrollIn)
{
    ProjectLeftoversPage *page = openPage(store(customColours(40)));
    ASSERT_NE(page, nullptr);
    // The upper bound proves that rows out of view were not built at opening; the count after
    // scrolling to the end must then be larger.
    const int first = page->builtRowCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 40);
    page->scrollArea()->verticalScrollBar()->setValue(
        page->scrollArea()->verticalScrollBar()->maximum());
    finish();
    EXPECT_GT(page->builtRowCount(), first);
    EXPECT_TRUE(page->pinnedHeader()->isVisible());
}

TEST_F(LeftoversTest, FinishPromptTitlesAndAnswers)
{
    struct Case
    {
        QString name;
        ProjectStatusTypes status;
        int colours;
        QString title;
        QString question;
    };

    // A named kit is mentioned by name in the title, while a kit without one gets a title from its
    // status. The second case also covers the singular "color".
    const std::vector<Case> cases{
        {u"Sunset"_s,
         ProjectStatusTypes::CompletedKept,
         12,
         u"Sunset is finished"_s,
         u"Put what's left of its 12 colors back into your spares?"_s},
        {QString(),
         ProjectStatusTypes::Abandoned,
         1,
         u"Abandoned"_s,
         u"Put what's left of its 1 color back into your spares?"_s},
        {QString(),
         ProjectStatusTypes::CompletedSold,
         2,
         u"Finished"_s,
         u"Put what's left of its 2 colors back into your spares?"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QList<BagsRequiredRecord> records;
        for (int i = 0; i < c.colours; ++i)
            records.append(BagsRequiredRecord(DrillType::Round, QString::number(300 + i), 1));
        const Project kit(DrillType::Round,
                          FullOrPartialDrillType::Full,
                          c.status,
                          {.projectName = c.name, .bagsRequired = records});
        // Two levels are needed: the outer optional tells whether the prompt has finished at all,
        // the inner one carries its answer. A prompt still waiting can thus be told from one
        // answered with false.
        std::optional<std::optional<bool>> answer;
        // Turns the prompt's plain bool into the optional that the result slot expects. The task
        // is taken by value, so it lives in this coroutine's own frame while being awaited.
        auto wrap = [](QCoro::Task<bool> task) -> QCoro::Task<std::optional<bool>> {
            co_return co_await std::move(task);
        };
        QCoro::Task<> waiting =
            test::keepResult(wrap(showFinishLeftoversPrompt(&m_window, kit, m_locale)), &answer);
        finish();
        EXPECT_EQ(child<QLabel>(m_window, u"promptTitle"_s)->text(), c.title);
        EXPECT_TRUE(child<QLabel>(m_window, u"promptText"_s)->text().startsWith(c.question));
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(m_window, u"addLeftovers"_s))
            << "Enter takes the offered action";
        if (c.colours == 12)
            test::writeScreenshot(m_window, u"finish_prompt"_s, u"en"_s);
        m_layer->top()->barrierTapped(); // a click outside answers "Not now"
        finish();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, std::optional(false));
        EXPECT_EQ(finishPromptAnswer(kit, false).answer, u"not_now"_s);
    }
}

TEST_F(LeftoversTest, BannerNeedsThreeColoursOnlyUnderOneOtherType)
{
    struct Case
    {
        int round;
        int special;
        std::optional<DrillType> review;
    };

    // The kit is Square, so these counts are colours with spares under another type only. Three
    // are enough and two are not. With both types past the limit the one with more colours is
    // offered, so 3 Round and 4 Special give Special; on a tie of 4 and 4 it is Round.
    const std::vector<Case> cases{
        {3, 0, DrillType::Round},
        {2, 0, std::nullopt},
        {4, 4, DrillType::Round},
        {3, 4, DrillType::Special},
    };
    int kitNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.round * 10 + c.special);
        // Each case makes its own colours and kit, so stock set for an earlier case does not count
        // towards this one.
        const QStringList ids = customColours(c.round + c.special);
        const QString kit = store(ids, DrillType::Square, u"Kit %1"_s.arg(++kitNumber));
        // The first c.round ids get Round spares and the rest Special. For {3, 4} that is ids 0 to
        // 2 under Round and 3 to 6 under Special.
        for (int i = 0; i < ids.size(); ++i)
            setStock(ids[i], i < c.round ? DrillType::Round : DrillType::Special, 1.5);
        auto controller = controllerFor(kit);
        finish();
        const auto &review = controller->state().review;
        // This must hold before the type is compared: past it, both sides have a review or neither
        // does, and in the second case there is nothing more to check.
        ASSERT_EQ(review.has_value(), c.review.has_value());
        if (review) {
            EXPECT_EQ(review->drillType, *c.review);
        }
    }
}

// The banner a colours screen puts up opens the controller's review over that screen, and
// does not keep the controller alive once the screen has let it go.
TEST_F(LeftoversTest, ScreensBannerOpensTheReviewOverTheScreen)
{
    const QString kit = store({u"310"_s, u"321"_s, u"797"_s});
    setStock(u"310"_s, DrillType::Round, 1.5);
    setStock(u"321"_s, DrillType::Round, 2);
    setStock(u"797"_s, DrillType::Round, 3);
    // the screen's own, held nowhere else
    auto controller =
        ProjectColorsController::make(colorsServices(), *m_projects->projectByDocumentId(kit));
    controller->watchAll();
    finish();
    ASSERT_TRUE(controller->state().review);
    auto *screen = new QWidget(&m_window);
    screen->resize(400, 200);
    screen->show();
    SparesReviewBanner *banner = sparesReviewBannerFor(screen, controller, m_locale);
    banner->setReview(*controller->state().review);
    banner->resize(360, 60);
    banner->show();
    EXPECT_EQ(banner->parentWidget(), screen);

    QTest::mouseClick(banner, Qt::LeftButton);
    finish();
    EXPECT_NE(m_window.findChild<ProjectSparesReviewPage *>(), nullptr);
    // The review was opened with the controller, so it is closed before the expiry check below;
    // otherwise a share held by the open page could keep the controller alive.
    m_layer->popAll();
    finish();

    // A weak pointer does not count as an owner, so it expires only if the local variable was the
    // last share. Were the banner to own one as well, the check would fail.
    const std::weak_ptr<ProjectColorsController> held = controller;
    controller->dispose();
    controller.reset();
    finish();
    EXPECT_TRUE(held.expired());
    QTest::mouseClick(banner, Qt::LeftButton); // nothing left to review
    finish();
    EXPECT_EQ(m_window.findChild<ProjectSparesReviewPage *>(), nullptr);
    // Deletes the banner too, which is a child of the screen.
    delete screen;
}

TEST_F(LeftoversTest, ReviewMovesSparesWithUndoAndKeepLasts)
{
    const QString kit = store({u"310"_s, u"321"_s, u"797"_s});
    setStock(u"310"_s, DrillType::Round, 1.5);
    setStock(u"321"_s, DrillType::Round, 2);
    setStock(u"797"_s, DrillType::Round, 3);
    auto controller = controllerFor(kit);
    finish();
    ASSERT_TRUE(controller->state().review);
    SparesReviewBanner banner(m_locale, [] {});
    banner.setReview(*controller->state().review);
    EXPECT_EQ(banner.text()->text(), u"3 colors have spares saved only under Round."_s);

    QCoro::Task<> review =
        openSparesReview(&m_window, controller, *controller->state().review, m_locale);
    finish();
    auto *page = m_window.findChild<ProjectSparesReviewPage *>();
    ASSERT_NE(page, nullptr);
    test::writeScreenshot(m_window, u"spares_review"_s, u"en"_s);
    // Tab reads the page: the close button, the rows, the two buttons; nothing unseen
    QStringList tabbed;
    QWidget *close = page->findChild<QWidget *>(u"closeButton"_s);
    close->setFocus(Qt::TabFocusReason);
    // Stops as soon as five names are collected, one for each expected stop: three rows and two
    // buttons. An unexpected stop in between would take one of the five places and show up in the
    // comparison.
    for (int i = 0; i < 12 && tabbed.size() < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tabbed.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(tabbed.join(u' ').toStdString(),
              "reviewRow:310 reviewRow:321 reviewRow:797 changeSpares keepSpares");
    // Rows start ticked, so this click leaves 797 and its 3 bags out. The button then counts only
    // the other two: 1.5 + 2 = 3½.
    QTest::mouseClick(page->row(u"797"_s), Qt::LeftButton);
    EXPECT_FALSE(page->row(u"797"_s)->isTicked());
    EXPECT_EQ(page->changeButton()->text(), u"Change 3½ bags to Square"_s);
    page->changeButton()->click();
    finish();
    EXPECT_EQ(message()->text(), u"Changed 3½ bags to Square"_s);
    // A move takes the whole amount from one type to the other, so Round drops to 0 as Square
    // rises to 1.5, and Undo reverses both sides.
    EXPECT_DOUBLE_EQ(stock(u"310"_s, DrillType::Square), 1.5);
    EXPECT_DOUBLE_EQ(stock(u"310"_s, DrillType::Round), 0);
    m_window.findChild<SnackBarHost *>()->actionButton()->click();
    finish();
    EXPECT_DOUBLE_EQ(stock(u"310"_s, DrillType::Round), 1.5);
    EXPECT_DOUBLE_EQ(stock(u"310"_s, DrillType::Square), 0);

    // keep: the banner stays away, also for a controller made after a restart
    ASSERT_TRUE(controller->state().review);
    QCoro::Task<> again =
        openSparesReview(&m_window, controller, *controller->state().review, m_locale);
    finish();
    page = m_window.findChild<ProjectSparesReviewPage *>();
    // Unticks all three rows. Changing then has nothing to work on and is disabled, while keeping
    // the spares as they are does not depend on ticks.
    for (const QString &id : {u"310"_s, u"321"_s, u"797"_s})
        QTest::mouseClick(page->row(id), Qt::LeftButton);
    EXPECT_FALSE(page->changeButton()->isEnabled());
    EXPECT_TRUE(page->keepButton()->isEnabled());
    page->keepButton()->click();
    finish();
    EXPECT_FALSE(controller->state().review);
    // A second controller for the same kit shares only the stored data with the first, so it shows
    // that the answer was saved and not just remembered by the first one.
    auto restarted = controllerFor(kit);
    finish();
    EXPECT_FALSE(restarted->state().review);
}

// Shows the page, the prompt and the review in German one after another for screenshots. The
// assertions only make sure that there is something to picture; no German text is compared.
TEST_F(LeftoversTest, GermanScreenshots)
{
    m_locale.setLocale(u"de"_s);
    const QString kit = store({u"310"_s, u"321"_s, u"797"_s});
    // Three colours under Round are just enough for the Square kit to get a review, which the last
    // screenshot needs.
    for (const QString &id : {u"310"_s, u"321"_s, u"797"_s})
        setStock(id, DrillType::Round, 1.5);
    ProjectLeftoversPage *page = openPage(kit);
    ASSERT_NE(page, nullptr);
    page->row(u"310"_s)->chip(1)->click();
    // Opens the typed field without filling it in, so the picture shows a chosen amount and an
    // empty field side by side.
    page->row(u"321"_s)->chip(4)->click();
    test::writeScreenshot(m_window, u"leftovers_page"_s, u"de"_s);
    m_layer->popAll();
    finish();

    QList<BagsRequiredRecord> records;
    for (int i = 0; i < 12; ++i)
        records.append(BagsRequiredRecord(DrillType::Round, QString::number(300 + i), 1));
    QCoro::Task<bool> prompt = showFinishLeftoversPrompt(
        &m_window,
        Project(DrillType::Round,
                FullOrPartialDrillType::Full,
                ProjectStatusTypes::CompletedKept,
                {.projectName = u"Sonnenuntergang"_s, .bagsRequired = records}),
        m_locale);
    finish();
    test::writeScreenshot(m_window, u"finish_prompt"_s, u"de"_s);
    m_layer->popAll();
    finish();

    auto controller = controllerFor(kit);
    finish();
    ASSERT_TRUE(controller->state().review);
    QCoro::Task<> review =
        openSparesReview(&m_window, controller, *controller->state().review, m_locale);
    finish();
    test::writeScreenshot(m_window, u"spares_review"_s, u"de"_s);
    // Each overlay is closed before the next step so that none is left over the window.
    m_layer->popAll();
    finish();
    m_locale.setLocale(u"en"_s);
}

} // namespace
} // namespace dazz
