// The phone kit viewer over the real kit list and timer: the size text, the sticky header's
// fade and the Start Timer controls while another kit's timer runs.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include "blocs/running_timer_cubit.h"
#include "desktop/kit_pane/kit_pane_cards.h"
#include "mobile/viewer/project_viewer_page.h"
#include "mobile/viewer/viewer_cards.h"
#include "mobile/viewer/viewer_header.h"
#include "mobile/viewer/viewer_timer_panel.h"
#include "mobile_fixture.h"
#include "overlays/snack_bar.h"
#include "stepping_animation_driver.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

using S = ProjectStatusTypes;

TEST(ViewerSizeTextTest, ShowsBothUnits)
{
    // The kit's own unit comes first and the other follows in brackets: 20 x 2.5 is 50 and 30 x
    // 2.5 is 75, while 40 x 0.4 is 16 and 50 x 0.4 is 20. With one side unknown there is no text
    // at all.
    const struct
    {
        PictureDimensions dims;
        QString expected;
    } cases[] = {
        {PictureDimensions(20, 30, SizeMeasureUnit::Inch), u"20 x 30 inch (50 x 75 cm)"_s},
        {PictureDimensions(40, 50, SizeMeasureUnit::Cm), u"40 x 50 cm (16 x 20 inch)"_s},
        // 2.5 and 0.4, rounded to two decimals, written with at most one
        {PictureDimensions(15.5, 33, SizeMeasureUnit::Cm), u"15.5 x 33 cm (6.2 x 13.2 inch)"_s},
        {PictureDimensions(40, std::nullopt, SizeMeasureUnit::Cm), QString()},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Project::Changes changes;
        changes.dimensions = c.dims;
        EXPECT_EQ(viewerSizeText(phoneKit(u"Kit"_s, S::Started, changes)), c.expected);
    }
    // The day is written without a leading zero, but the year keeps its two digits, so 2009
    // becomes '09.
    EXPECT_EQ(viewerTimelineDate(2024, 3, 5), u"Mar 5, '24"_s);
    EXPECT_EQ(viewerTimelineDate(2009, 12, 31), u"Dec 31, '09"_s);
}

// Runs the viewer with a real timer cubit on the fixture's preferences, repository and clock. A
// test stores its kits with storedKit(), opens one with showViewer() and drives the timer through
// `m_timer`.
class KitViewerTest : public MobileFixture
{
protected:
    void SetUp() override
    {
        MobileFixture::SetUp();
        // Built after the base's SetUp(), because the preferences and the repository are
        // dereferenced here.
        m_timer = std::make_unique<RunningTimerCubit>(
            *m_preferences, *m_repository, m_clock, u"alice"_s, m_analytics);
    }

    void TearDown() override
    {
        // The viewer holds a plain pointer to the timer, so the window goes first. The timer is
        // then closed and destroyed while the base's repository and preferences still exist.
        delete m_window;
        m_window = nullptr;
        settleAll();
        m_timer->close();
        m_timer.reset();
        MobileFixture::TearDown();
    }

    // Stores a kit and reads it back, so the caller gets the stored kit with the document id the
    // timer needs. It returns the first kit of that name, so names must differ within a test.
    Project storedKit(const QString &name, Project::Changes changes = {}, S status = S::Started)
    {
        store(phoneKit(name, status, changes));
        // Both lists are searched because a kit with wishlist status is not among the project
        // items.
        for (const auto *list : {&m_repository->projectItems(), &m_repository->wishlistItems()}) {
            for (const Project &kit : *list) {
                if (kit.projectName() == name)
                    return kit;
            }
        }
        // The failure is recorded and an unstored kit returned, as the function has to return
        // something.
        ADD_FAILURE() << "not stored";
        return phoneKit(name);
    }

    // Pushes the viewer over a plain label that stands for the kit list. show() comes first, since
    // the push needs the navigator with its root page. The returned page lives no longer than the
    // window.
    ProjectViewerPage &showViewer(const Project &kit)
    {
        ProjectViewerServices services;
        services.projects = m_repository.get();
        services.timer = m_timer.get();
        services.flow = m_flow.get();
        services.locale = &m_locale;
        services.clock = &m_clock;
        services.analytics = &m_analytics;
        services.flags = &m_flags;
        auto *root = new QLabel(u"list"_s);
        show(root);
        auto *page = new ProjectViewerPage(services, kit);
        m_navigator->push(page, u"Project Viewer Page"_s);
        settleAll();
        return *page;
    }

    std::unique_ptr<RunningTimerCubit> m_timer;
};

// Fills enough fields to make the page taller than the phone, which the sticky header's test needs
// for its scrolling.
Project::Changes longKit()
{
    Project::Changes changes;
    changes.dimensions = PictureDimensions(20, 30, SizeMeasureUnit::Inch);
    changes.artistName = u"Ana Lind"_s;
    changes.numberOfColors = 42;
    changes.obtainedFrom = u"Shop"_s;
    changes.cost = 20;
    changes.notes = u"Nearly done, the sky is left."_s;
    changes.rating = 4;
    return changes;
}

TEST_F(KitViewerTest, StickyHeaderFadesInPastTheHeader)
{
    ProjectViewerPage &page = showViewer(storedKit(u"Harbour"_s, longKit()));
    QScrollBar *bar = page.scrollArea()->verticalScrollBar();
    ASSERT_GE(bar->maximum(), 280) << "the page must scroll far enough";
    const auto row = child<InspectorDetailRow>(page, u"sizeRow"_s);
    EXPECT_EQ(row->valueLabel()->text(), u"20 x 30 inch (50 x 75 cm)"_s);

    // The header is still hidden at 200 and full at 280. At 240 it is 40 of those 80 pixels in, so
    // its opacity is 0.5. The last case shows that it stays full down to the end.
    const struct
    {
        int offset;
        bool shown;
        double opacity;
    } cases[] = {{0, false, 0},
                 {200, false, 0},
                 {240, true, 0.5},
                 {280, true, 1},
                 {bar->maximum(), true, 1}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        bar->setValue(c.offset);
        settleAll();
        EXPECT_EQ(page.stickyHeader()->isVisible(), c.shown);
        EXPECT_DOUBLE_EQ(page.stickyHeaderOpacity(), c.opacity);
    }
    EXPECT_EQ(child<QLabel>(page, u"stickyTitle"_s)->text(), u"Harbour"_s);
}

TEST_F(KitViewerTest, AnotherKitsRunningTimerGreysBothStartTimerControls)
{
    const Project other = storedKit(u"Other"_s);
    const Project kit = storedKit(u"Harbour"_s);
    // The other kit's timer runs before the viewer opens, so the controls are grey from the start.
    m_timer->startTimer(*other.documentID());
    ProjectViewerPage &page = showViewer(kit);
    const QList<QPushButton *> starts = page.startTimerButtons();
    ASSERT_EQ(starts.size(), 2);
    for (QPushButton *start : starts) {
        SCOPED_TRACE(start->objectName().toStdString());
        // Grey is a property for the style, not a disabled button: the button still takes the
        // click and answers with the message.
        EXPECT_TRUE(start->property("greyed").toBool());
        QTest::mouseClick(start, Qt::LeftButton);
        settleAll();
        SnackBarHost *host = SnackBarHost::nearest(&page);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->label()->text(), u"Stop the current timer first"_s);
        // The tap must not have moved the timer to this kit.
        EXPECT_EQ(timedProjectId(m_timer->state()), other.documentID());
    }

    // only paused: a tap starts this kit's timer, and the controls make way for its panel
    runTask(m_timer->pauseTimer());
    settleAll();
    for (QPushButton *start : page.startTimerButtons())
        EXPECT_FALSE(start->property("greyed").toBool());
    // The buttons are asked for again and not taken from `starts`, so the click goes to a control
    // the page has now.
    QTest::mouseClick(page.startTimerButtons().first(), Qt::LeftButton);
    settleAll();
    EXPECT_EQ(timedProjectId(m_timer->state()), kit.documentID());
    EXPECT_TRUE(page.startTimerButtons().isEmpty());
    // findChildren() returns hidden widgets too, so the visible panels are counted.
    const QList<QWidget *> panels = page.findChildren<QWidget *>(u"kitTimerPanel"_s);
    EXPECT_EQ(std::count_if(
                  panels.begin(), panels.end(), [](QWidget *panel) { return panel->isVisible(); }),
              2)
        << "in the quick actions and in the time card";
}

TEST_F(KitViewerTest, QuickTimerPanelGrowsInAndShrinksAwayIn200Ms)
{
    // The driver is set up before the page, so that its animations run on stepped time.
    SteppingAnimationDriver animations;
    // a motion running throughout keeps Qt's animation timer from starting again on real time
    QVariantAnimation keepAlive;
    // One hour is far longer than all the steps below together, so this motion does not end during
    // the test.
    keepAlive.setDuration(3600 * 1000);
    keepAlive.start();
    animations.step(0);
    const Project kit = storedKit(u"Harbour"_s);
    ProjectViewerPage &page = showViewer(kit);
    ViewerTimerPanel *panel = page.quickTimerPanel();
    ASSERT_NE(panel, nullptr);
    // The panel exists before any timer runs and is merely hidden, so the pointer stays good for
    // the whole test.
    EXPECT_FALSE(panel->isVisible());
    const auto *card = panel->findChild<QWidget *>(u"kitTimerPanelCard"_s);
    ASSERT_NE(card, nullptr);

    m_timer->startTimer(*kit.documentID());
    // The zero step registers the new motion; the 100 ms after it are half of its 200 ms.
    animations.step(0);
    animations.step(100);
    EXPECT_NEAR(panel->shownShare(), 0.5, 0.02);
    EXPECT_TRUE(panel->isVisible());
    settleAll();
    // At half way the panel is half as high as its card, while the card keeps its own height.
    // Settling first lets the layout take over the new height; it does not move the stepped
    // animation on.
    EXPECT_NEAR(panel->height(), card->height() / 2, 2) << "the card is cut, not squeezed";
    EXPECT_GT(card->height(), 40);
    // 100 + 120 ms pass the end of the motion, so the share is exactly 1.
    animations.step(120);
    settleAll();
    EXPECT_EQ(panel->shownShare(), 1.0);
    EXPECT_EQ(panel->height(), card->height());
    // the time card's own panel stands whole at once
    const QList<ViewerTimerPanel *> panels = page.findChildren<ViewerTimerPanel *>();
    ASSERT_EQ(panels.size(), 2);
    for (ViewerTimerPanel *other : panels)
        EXPECT_EQ(other->shownShare(), 1.0);
    // both fit the phone's width: the buttons go under the time where a line is too narrow
    EXPECT_LE(page.scrollArea()->widget()->width(), page.scrollArea()->viewport()->width());
    for (ViewerTimerPanel *other : panels) {
        const auto *stop = other->stopButton();
        // The stop button's right edge is mapped to the window, so a button sticking out of its
        // panel would be noticed too.
        EXPECT_LE(stop->mapTo(m_window, QPoint(stop->width(), 0)).x(), kPhone.width());
    }

    // a pause keeps it; the end of the timer takes it away
    runTask(m_timer->pauseTimer());
    animations.step(0);
    // The 220 ms would be enough for a whole shrinking, so a share of 1 shows that the pause
    // started none.
    animations.step(220);
    EXPECT_EQ(panel->shownShare(), 1.0);
    // Discarding ends the timer. The panel stays visible while it shrinks and is hidden once its
    // share is 0.
    runTask(m_timer->discardTimer());
    animations.step(0);
    animations.step(100);
    EXPECT_NEAR(panel->shownShare(), 0.5, 0.02);
    EXPECT_TRUE(panel->isVisible());
    animations.step(120);
    EXPECT_EQ(panel->shownShare(), 0.0);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(KitViewerTest, WishlistItemShowsNoTimelineNorTimeAndEmptyNotesNoCard)
{
    Project::Changes changes;
    // The shop's name gives the purchase card something to show; the notes are left unset.
    changes.obtainedFrom = u"Shop"_s;
    ProjectViewerPage &page = showViewer(storedKit(u"Wish"_s, changes, S::WishList));
    EXPECT_TRUE(page.startTimerButtons().isEmpty());
    // A null result means that the card was not built, which is more than being hidden.
    EXPECT_EQ(page.findChild<QWidget *>(u"timelineCard"_s), nullptr);
    EXPECT_EQ(page.findChild<QWidget *>(u"timeTrackingCard"_s), nullptr);
    EXPECT_EQ(page.findChild<QWidget *>(u"notesCard"_s), nullptr);
    EXPECT_NE(page.findChild<QWidget *>(u"purchaseCard"_s), nullptr);
    EXPECT_EQ(page.photosChip()->text(), u"Photos (0)"_s);
    EXPECT_EQ(page.colorsChip()->text(), u"Colors (0)"_s);
}

TEST_F(KitViewerTest, SoldRowOnlyWithASoldPrice)
{
    Project::Changes sold;
    sold.cost = 30;
    ProjectViewerPage &page = showViewer(storedKit(u"Sold"_s, sold, S::CompletedSold));
    // The status alone, CompletedSold with a cost but no sold price, gives no row.
    EXPECT_EQ(page.findChild<QWidget *>(u"soldRow"_s), nullptr);
    // The first window goes before showViewer() makes another, and `page` goes with it.
    delete m_window;
    m_window = nullptr;
    settleAll();
    sold.priceSold = 80;
    // A new name is needed: storedKit() takes the first match, and "Sold" is still stored without
    // a price.
    ProjectViewerPage &priced = showViewer(storedKit(u"Sold 2"_s, sold, S::CompletedSold));
    const auto *row = child<InspectorDetailRow>(priced, u"soldRow"_s);
    EXPECT_EQ(row->valueLabel()->text(), u"Sold for $80.00"_s);
}

TEST_F(KitViewerTest, Screenshots)
{
    Project::Changes changes = longKit();
    // The order and receipt dates, the shop's address and the shipping cost fill in what longKit()
    // leaves out.
    changes.dateOrdered = LocalDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    changes.dateReceived = LocalDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 19), QTime(9, 0)));
    changes.obtainedFromUrl = u"shop.example.com/harbour"_s;
    changes.shippingCost = 4.5;
    ProjectViewerPage &page = showViewer(storedKit(u"Harbour at Dawn"_s, changes));
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        settleAll();
        QScrollBar *bar = page.scrollArea()->verticalScrollBar();
        // The scroll back to the top is needed in the second round, as the first leaves the page
        // at its end.
        writeScreenshot(*m_window, u"mobile_viewer"_s, language, [this, bar] {
            settleAll();
            bar->setValue(0);
        });
        // the theme's re-render comes first, then the scroll
        writeScreenshot(*m_window, u"mobile_viewer_scrolled"_s, language, [this, bar] {
            settleAll();
            bar->setValue(bar->maximum());
            // Settling again after the scroll lets the sticky header appear before the picture is
            // taken.
            settleAll();
        });
    }
    m_locale.setLocale(u"en"_s);
    SUCCEED();
}

} // namespace
} // namespace dazz::test
