/*
 * Drives the statistics page as a user would, by clicking, resizing, scrolling and changing the
 * language, then reads labels, geometry, cubit state and recorded events. The period control is
 * first tested alone: its action only collects choices, and a test hands the next state back
 * through set(). The page tests build the whole page over fixture kits, a fixed clock and
 * in-memory preferences. Those that depend on a visible window call show() first, while the
 * geometry tests pull one part out of the page with alone() and own it from then on.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "blocs/stats_cubit.h"
#include "desktop/stats/desktop_stats_overview.h"
#include "desktop/stats/desktop_stats_page.h"
#include "desktop/stats/stats_period_control.h"
#include "desktop/stats/stats_section_tracker.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "recording_sink.h"
#include "run_task.h"
#include "services/analytics_manager.h"
#include "stats_fixture.h"
#include "styles/stats_look.h"
#include "time_zone.h"
#include "utils/dazz_shared_preferences.h"
#include "widget_helpers.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

class StatsPeriodControlTest : public ::testing::Test
{
protected:
    StatsPeriodControlTest()
    {
        m_locale.initialize();
        // Only records the choice and never feeds it back, so the control goes on showing what
        // set() last gave it.
        m_control.setAction([this](const StatsPeriod &period) { m_chosen.append(period); });
    }

    void set(const StatsPeriod &period, const QList<int> &years)
    {
        // 2025 is the current year in every test here, whichever period and years are passed.
        m_control.setControl(StatsLook::computer(), period, 2025, years, m_locale.localizations());
    }

    QAbstractButton *button(const QString &name) const
    {
        return child<QAbstractButton>(m_control, name);
    }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    StatsPeriodControl m_control;
    QList<StatsPeriod> m_chosen;
};

TEST_F(StatsPeriodControlTest, StepperStaysWithinTheYearsWithData)
{
    struct Case
    {
        int shown;
        QList<int> years;
        bool previous;
        bool next;
    };

    // An arrow is enabled only while a year with data lies on its side: the ends of the list
    // switch one off, a single year or an empty list both.
    for (const Case &c : {Case{2025, {2023, 2024, 2025}, true, false},
                          Case{2023, {2023, 2024, 2025}, false, true},
                          Case{2025, {2025}, false, false},
                          Case{2025, {}, false, false}}) {
        SCOPED_TRACE(c.shown);
        set(StatsYear{c.shown}, c.years);
        EXPECT_EQ(button(u"periodPrevious"_s)->isEnabled(), c.previous);
        EXPECT_EQ(button(u"periodNext"_s)->isEnabled(), c.next);
        EXPECT_EQ(child<QLabel>(m_control, u"periodYear"_s)->text(), QString::number(c.shown));
    }
    set(StatsYear{2024}, {2023, 2024, 2025});
    // Both clicks start from 2024. Had the control moved itself to 2023 after the first, the
    // second would have chosen 2024 and not 2025.
    button(u"periodPrevious"_s)->click();
    button(u"periodNext"_s)->click();
    EXPECT_EQ(m_chosen, (QList<StatsPeriod>{StatsYear{2023}, StatsYear{2025}}));
}

TEST_F(StatsPeriodControlTest, YearAfterAllTimeIsTheCurrentYearAndTheSelectedSegmentIsInert)
{
    set(StatsYear{2023}, {2023, 2024, 2025});
    button(u"periodYearSegment"_s)->click(); // already selected
    EXPECT_TRUE(m_chosen.isEmpty());
    button(u"periodAllTimeSegment"_s)->click();
    ASSERT_EQ(m_chosen.size(), 1);
    EXPECT_EQ(m_chosen[0], StatsPeriod(StatsAllTime{}));

    set(StatsAllTime{}, {2023, 2024, 2025});
    // The control is never shown in these tests, so isVisible() would be false for everything;
    // isVisibleTo() asks whether the stepper would show along with it.
    EXPECT_FALSE(child<QWidget>(m_control, u"periodStepper"_s)->isVisibleTo(&m_control));
    EXPECT_TRUE(button(u"periodAllTimeSegment"_s)->isChecked());
    button(u"periodAllTimeSegment"_s)->click();
    // Still one choice: a click on the segment that is already selected reports nothing.
    EXPECT_EQ(m_chosen.size(), 1);
    button(u"periodYearSegment"_s)->click();
    ASSERT_EQ(m_chosen.size(), 2);
    // The year chosen is the current one passed to set(), not the 2023 shown before all time.
    EXPECT_EQ(m_chosen[1], StatsPeriod(StatsYear{2025}));
}

// The whole page over the fixture's kits on 15 March 2025 at noon.
class DesktopStatsPageTest : public ::testing::Test
{
protected:
    DesktopStatsPageTest()
    {
        // The time is set before the cubit is built on this clock, so its figures start from the
        // fixed day.
        m_clock.setNow(at(2025, 3, 15, 12).instant());
        // Seeded ahead of initialize(), so the currency is already stored when the preferences
        // start up.
        m_store.seed(u"selected_currency"_s, u"EUR"_s);
        runTask(m_preferences.initialize());
        m_locale.initialize();
        m_locale.install();
        // Published before the page exists, so the kits are there for the cubit from its start.
        m_kits.publishProjects(fixtureKits());
        m_host.resize(1280, 2000);
        auto *layout = new QVBoxLayout(&m_host);
        layout->setContentsMargins(0, 0, 0, 0);
        DesktopStatsPageServices services;
        services.locale = &m_locale;
        services.clock = &m_clock;
        services.analytics = &m_analytics;
        // The page takes ownership of the cubit; tests reach it again through m_page->cubit().
        m_page = new DesktopStatsPage(
            std::make_unique<StatsCubit>(m_kits, m_preferences, m_analytics, m_clock), services);
        layout->addWidget(m_page);
        // Made after the page, so that sheets stack above it.
        m_layer = new OverlayLayer(&m_host);
    }

    // Can be called again to resize. It waits for the window to be exposed, because the section
    // tracking depends on what is really on screen, and then settles the pending layout.
    void show(int width, int height)
    {
        m_host.resize(width, height);
        m_host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_host));
        settle();
    }

    // `part` alone in a window, out of the page's layout.
    static void alone(QWidget *part, int width)
    {
        // Without a parent the part is a window of its own and the page no longer deletes it, so
        // callers hold it in a unique_ptr. Changing the parent also hides a widget, hence the
        // show() that follows.
        part->setParent(nullptr);
        part->show();
        // The height is the one the part asks for at this width, so cards are not stretched by
        // spare room.
        part->resize(width, part->heightForWidth(width));
        settle();
    }

    QAbstractButton *button(const QString &name) const
    {
        return child<QAbstractButton>(*m_page, name);
    }

    QStringList viewedEvents() const { return m_sink.events.filter(u"stats_section_viewed"_s); }

    // A fixed five hours behind UTC with no summer time: noon on 15 March is 17:00 UTC.
    ScopedTimeZone m_zone{"EST5"};
    FakeClock m_clock;
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    FakeKitListSource m_kits;
    // The lambda reads m_language, which is declared further down. That works because initialize()
    // runs in the constructor's body, when every member exists.
    LocaleService m_locale{[this] { return m_language; }};
    std::optional<QString> m_language = u"en"_s;
    // Owns the page and the layer and is declared after the services, so both are destroyed while
    // the services still exist.
    QWidget m_host;
    DesktopStatsPage *m_page = nullptr;
    OverlayLayer *m_layer = nullptr;
};

TEST_F(DesktopStatsPageTest, AmountsButtonHidesEveryAmountAndSaysShowAmounts)
{
    show(1280, 2000);
    QAbstractButton *amounts = button(u"statsAmountsButton"_s);
    EXPECT_EQ(amounts->text(), u"Hide amounts"_s);
    EXPECT_NE(child<QLabel>(*m_page, u"moneySpent"_s)->text(), u"•••"_s);
    amounts->click();
    EXPECT_EQ(amounts->text(), u"Show amounts"_s);
    EXPECT_TRUE(m_page->cubit().state().moneyHidden);
    EXPECT_EQ(child<QLabel>(*m_page, u"moneySpent"_s)->text(), u"•••"_s);
    const QList<QWidget *> shops = m_page->findChildren<QWidget *>(u"shopRow"_s);
    // Without a row the loop below would pass without checking anything.
    ASSERT_FALSE(shops.isEmpty());
    for (const QWidget *shop : shops)
        EXPECT_EQ(child<QLabel>(*shop, u"rowFigure"_s)->text(), u"•••"_s);
}

TEST_F(DesktopStatsPageTest, AllTimeDropsTheStepperAndTheFinishDateLink)
{
    show(1280, 2000);
    button(u"periodAllTimeSegment"_s)->click();
    EXPECT_EQ(m_page->cubit().state().period, StatsPeriod(StatsAllTime{}));
    EXPECT_FALSE(child<QWidget>(*m_page, u"periodStepper"_s)->isVisibleTo(m_page));
    EXPECT_FALSE(child<QWidget>(*m_page, u"overviewNoFinishDate"_s)->isVisibleTo(m_page));
    button(u"periodYearSegment"_s)->click();
    EXPECT_EQ(m_page->cubit().state().period, StatsPeriod(StatsYear{2025}));
}

TEST_F(DesktopStatsPageTest, OverviewRowFollowsTheWidthItIsGiven)
{
    // The unique_ptr takes the overview over from the page; layOut() detaches it on its first
    // call. Being local, it is destroyed before the fixture's page.
    std::unique_ptr<DesktopStatsOverview> overview(m_page->overview());
    auto *recap = new QWidget;
    // The recap asks for only 50 px, so matching the finished card's height means the row has
    // stretched it.
    recap->setMinimumHeight(50);
    overview->setRecapCard(recap);
    const auto layOut = [&overview](int width) { alone(overview.get(), width); };
    layOut(952);
    EXPECT_EQ(overview->form(), StatsOverviewForm::RowWithRecap);
    EXPECT_EQ(recap->y(), 0);
    EXPECT_EQ(recap->height(), overview->finishedCard()->height()); // the tallest's height
    layOut(951);
    EXPECT_EQ(overview->form(), StatsOverviewForm::Row);
    // QRect::bottom() is y + height - 1, so + 1 gives the true lower edge and 16 is the gap. One
    // pixel less width has moved the recap to a line of its own.
    EXPECT_EQ(recap->y(), overview->finishedCard()->geometry().bottom() + 1 + 16);
    EXPECT_EQ(recap->width(), 951);
    EXPECT_EQ(overview->tilesCard()->y(), 0);
    layOut(695);
    EXPECT_EQ(overview->form(), StatsOverviewForm::Column);
    EXPECT_EQ(overview->tilesCard()->y(), overview->finishedCard()->geometry().bottom() + 1 + 16);
    overview->setRecapCard(nullptr);
    // 1000 is wide enough for the recap form, so only the missing card can make this a plain row.
    layOut(1000);
    EXPECT_EQ(overview->form(), StatsOverviewForm::Row); // an empty slot lays out as without
}

TEST_F(DesktopStatsPageTest, SectionsStandInOneColumnBelow776)
{
    std::unique_ptr<QWidget> grid(child<QWidget>(*m_page, u"statsSectionsGrid"_s));
    // Index 0 is the overview, which stands outside this grid; the sections checked here are 1 to
    // 4.
    const QList<StatsSectionTracker *> &trackers = m_page->trackers();
    const auto layOut = [&grid](int width) { alone(grid.get(), width); };
    layOut(776);
    // stash beside money, each half the width less 8, both as high as the taller
    EXPECT_EQ(trackers[1]->geometry(), QRect(0, 0, 380, trackers[1]->height()));
    // (776 - 16) / 2 = 380 for each column, so the second starts at 380 + 16 = 396.
    EXPECT_EQ(trackers[2]->x(), 396);
    EXPECT_EQ(trackers[2]->width(), 380);
    EXPECT_EQ(trackers[1]->height(), trackers[2]->height());
    EXPECT_EQ(trackers[1]->height(),
              std::max(trackers[1]->heightForWidth(380), trackers[2]->heightForWidth(380)));
    // The next row starts below the taller of the two cards, which is why the heights are compared
    // first.
    EXPECT_EQ(trackers[3]->y(), trackers[1]->height() + 16);
    layOut(775);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trackers[i]->x(), 0);
        EXPECT_EQ(trackers[i]->width(), 775);
    }
    EXPECT_EQ(trackers[2]->y(), trackers[1]->geometry().bottom() + 1 + 16);
}

TEST_F(DesktopStatsPageTest, SectionsAreReportedOnceWhenTheyComeIntoView)
{
    // At 600 px high the page has to scroll, which keeps the later sections out of view at first.
    show(1280, 600);
    // the overview is partly in the window at the first frame; the time section far below
    EXPECT_TRUE(m_page->trackers()[0]->isViewed());
    EXPECT_FALSE(m_page->trackers()[3]->isViewed());
    // Sections in view from the start have been reported by now, so the count is taken as a base
    // and not assumed to be 1.
    const int before = int(viewedEvents().size());
    QScrollBar *bar = m_page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_TRUE(m_page->trackers()[3]->isViewed());
    const int after = int(viewedEvents().size());
    // The jump to the end can bring several sections into view at once, so only growth is asked
    // for.
    EXPECT_GT(after, before);
    // Up and down again: sections already viewed must not be reported a second time.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(viewedEvents().size(), after);
    // The quotes are part of the search, so only the complete value matches and not a longer word.
    EXPECT_EQ(viewedEvents().filter(u"\"overview\""_s).size(), 1);
}

TEST_F(DesktopStatsPageTest, ANewLanguageRendersTheTextsInPlace)
{
    show(1280, 2000);
    auto *info = child<QWidget>(*m_page, u"stashInfo"_s);
    // The widget pointers are kept to be compared after the switch; equal lists mean that the same
    // rows were given new texts.
    const QList<QWidget *> columns = info->findChildren<QWidget *>(u"infoColumn0"_s);
    // The labels are read with no settle() in between, so the new texts must be in place when
    // setLocale() returns.
    m_locale.setLocale(u"de"_s);
    EXPECT_EQ(child<QLabel>(*m_page, u"toolbarTitle"_s)->text(), u"Statistik"_s);
    EXPECT_EQ(child<QLabel>(*m_page, u"stashTitle"_s)->text(), u"Dein Stapel jetzt"_s);
    EXPECT_EQ(info->findChildren<QWidget *>(u"infoColumn0"_s), columns); // no row rebuilt
}

TEST_F(DesktopStatsPageTest, ResumingTheAppRecomputes)
{
    show(1280, 900);
    // A copy and not a reference, since the state holds the newer snapshot after the signal.
    const auto before = m_page->cubit().state().snapshot;
    auto *application = static_cast<QGuiApplication *>(QCoreApplication::instance());
    // Emitting the signal by hand stands for the application coming to the foreground. The state
    // is read straight after, so the recompute has to happen within the emit.
    Q_EMIT application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_NE(m_page->cubit().state().snapshot, before);
}

TEST_F(DesktopStatsPageTest, LongSessionLinkOpensTheKitsList)
{
    show(1280, 2000);
    auto *link = child<QAbstractButton>(*m_page, u"timeLongSessions"_s);
    // click() works on a hidden button too, so the link's visibility is checked first; it needs a
    // kit with a long session in the fixture.
    ASSERT_TRUE(link->isVisibleTo(m_page));
    link->click();
    // The sheet is opened by a task, so the event loop has to run before top() is read.
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    EXPECT_EQ(m_layer->top()->name(), u"Stats Kits List"_s);
    writeScreenshot(m_host, u"stats_kits_list"_s, u"en"_s);
    m_layer->popAll();
    settle();
}

// Writes pictures and compares nothing. The steps build on one another: the period and the hidden
// amounts stay set until a later click changes them, so their order decides what each picture
// shows.
TEST_F(DesktopStatsPageTest, WritesScreenshots)
{
    for (const int width : {1280, 900}) {
        show(width, 2100);
        writeScreenshot(m_host, u"stats_year_%1"_s.arg(width), u"en"_s);
    }
    show(1280, 2100);
    button(u"periodAllTimeSegment"_s)->click();
    writeScreenshot(m_host, u"stats_all_time_1280"_s, u"en"_s);
    button(u"statsAmountsButton"_s)->click();
    writeScreenshot(m_host, u"stats_hidden_1280"_s, u"en"_s);
    m_locale.setLocale(u"de"_s);
    // Goes back to the year, and the next click shows the amounts again, so the German pictures
    // match the first English ones in content.
    button(u"periodYearSegment"_s)->click();
    button(u"statsAmountsButton"_s)->click();
    show(900, 2100);
    writeScreenshot(m_host, u"stats_year_900"_s, u"de"_s);
    show(1280, 2100);
    writeScreenshot(m_host, u"stats_year_1280"_s, u"de"_s);
}

} // namespace
} // namespace dazz::test
