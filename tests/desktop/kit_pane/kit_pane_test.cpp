/*
 * Checks the kit inspector at two levels: first the plain functions that pick stars, links,
 * sessions and tabs, then the real widgets in a window over a real timer cubit. Widget tests put
 * kits into a fake repository, show one by its id, click or move the fake clock, and read labels,
 * badges and bars back. The fixture's services are handed over when the host is built, so a test
 * that changes panes, colours, flags or the drills callback rebuilds the host before showing a
 * kit. The last tab is static and outlives an inspector, so the fixture resets it.
 */
#include "desktop/kit_pane/kit_pane.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/desktop_selection_cubit.h"
#include "blocs/running_timer_cubit.h"
#include "desktop/kit_pane/kit_pane_cards.h"
#include "desktop/kit_pane/kit_pane_hero.h"
#include "desktop/kit_pane/kit_pane_overview.h"
#include "desktop/kit_pane/kit_pane_sessions.h"
#include "desktop/kit_pane/kit_pane_tab_strip.h"
#include "desktop/projects/session_bars.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/currency.h"
#include "models/labels/project_labels.h"
#include "models/time_entry_draft.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "run_task.h"
#include "scripted_http_client.h"
#include "services/color_codes_service.h"
#include "services/feature_flags.h"
#include "services/projects_flow.h"
#include "time_tracking_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/url_launcher.h"
#include "utils/user_scope.h"
#include "widget_helpers.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Dates are all in March 2025, so a test names just the day and the time: at(8, 9, 30) is 09:30 on
// the 8th, and at(5, 12) is noon on the 5th.
LocalDateTime at(int day, int hour, int minute = 0)
{
    return LocalDateTime::fromFields(2025, 3, day, hour, minute);
}

// The id argument replaces any documentID already in the changes. The other fields pass through,
// so a test spells out just what it is about.
Project paneKit(const QString &id, Project::Changes changes = {})
{
    changes.documentID = id;
    // Applying the change to an absent name tells whether the caller gave one. If nothing comes
    // out, the name is made from the id, so paneKit(u"a"_s) is called "Kit a".
    if (!changes.projectName.applyTo(std::nullopt))
        changes.projectName = QString(u"Kit "_s + id);
    return Project(
        DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::Started, changes);
}

// Session n is called "sn" and lasts from 09:00 to 10:00 on day n. A log of count sessions
// therefore totals count hours, which is where the "2h 00m" for sessions(2) comes from. The count
// must fit in the days of March, and 0 gives an empty log.
QList<WorkLogRecord> sessions(int count)
{
    QList<WorkLogRecord> records;
    // newest first, so the card's sort shows
    for (int i = count; i >= 1; --i)
        records.append(WorkLogRecord(u"s%1"_s.arg(i), at(i, 9), at(i, 10)));
    return records;
}

// Lets a test compare order and membership in one go; the ids come out in the order of the
// records, unsorted.
QStringList idsOf(const QList<WorkLogRecord> &records)
{
    QStringList ids;
    for (const auto &record : records)
        ids.append(record.recordId());
    return ids;
}

// Keeps the projects passed to editProject so a click on the edit button can be checked. The other
// actions do nothing, and createProject finishes at once.
class FakeFlow final : public ProjectsFlow
{
public:
    bool canEdit() const override { return true; }

    QCoro::Task<> createProject(QPointer<QObject>, bool, QString, std::optional<QString>) override
    {
        co_return;
    }

    void editProject(QObject *, const Project &project) override { edited.append(project); }

    void openProject(QObject *, const Project &) override {}

    void onEditorFinished(QObject *, const ProjectEditorResult &) override {}

    QList<Project> edited;
};

// Stands in for the system browser and keeps the addresses it was asked to open. openExternally
// records even while able is false, so an empty list in that case shows that the inspector asked
// canLaunch first and held back.
class FakeLauncher final : public UrlLauncher
{
public:
    bool canLaunch(const QUrl &) const override { return able; }

    QCoro::Task<> openExternally(QUrl url) override
    {
        opened.append(url.toString());
        co_return;
    }

    bool able = true;
    QStringList opened;
};

} // namespace

TEST(InspectorModelTest, RatingStarsAreClampedToFive)
{
    const std::pair<double, QString> cases[] = {
        {0, u"—"_s},
        {-2, u"—"_s},
        {std::nan(""), u"—"_s},
        {4, u"★★★★"_s},
        {3.5, u"★★★★"_s},
        {9, u"★★★★★"_s},
        {1e9, u"★★★★★"_s},
    };
    for (const auto &[rating, expected] : cases) {
        SCOPED_TRACE(rating);
        EXPECT_EQ(ratingStars(rating), expected);
    }
}

TEST(InspectorModelTest, ShopLinksWithoutAnHttpSchemeGetHttps)
{
    const std::pair<QString, QString> cases[] = {
        {u"shop.example/x"_s, u"https://shop.example/x"_s},
        {u"httpshop.example/x"_s, u"https://httpshop.example/x"_s},
        {u"http://shop.example"_s, u"http://shop.example"_s},
        {u"HTTPS://shop.example"_s, u"HTTPS://shop.example"_s},
        {u"ftp://shop.example"_s, u"https://ftp://shop.example"_s},
    };
    for (const auto &[link, expected] : cases) {
        SCOPED_TRACE(link.toStdString());
        EXPECT_EQ(shopLinkAddress(link), expected);
    }
}

TEST(InspectorModelTest, RecentSessionsKeepTheLastSixOrFivePlusTheLiveOne)
{
    // The log arrives as s8 down to s1, and the results below run from oldest to newest. This
    // proves that the function sorts by time before it cuts, rather than taking the list's own
    // end.
    const Project eight = paneKit(u"a"_s, {.workLogRecords = sessions(8)});
    const RecentSessions idle = recentSessions(eight, RunningTimerIdle{});
    EXPECT_EQ(idsOf(idle.records),
              (QStringList{u"s3"_s, u"s4"_s, u"s5"_s, u"s6"_s, u"s7"_s, u"s8"_s}));
    EXPECT_EQ(idle.count, 6);
    EXPECT_FALSE(idle.live);

    // the session in progress is written as s8 by a pause; it is drawn live, not as a record
    const RunningTimerRunning running{u"a"_s, at(8, 9), at(8, 9, 30), 1h, u"s8"_s};
    // The running session's id is s8, so that record is dropped, leaving s1 to s7. The last five
    // of those are s3 to s7, and the live session makes the sixth, hence a count of 6 with five
    // records.
    const RecentSessions live = recentSessions(eight, running);
    EXPECT_EQ(idsOf(live.records), (QStringList{u"s3"_s, u"s4"_s, u"s5"_s, u"s6"_s, u"s7"_s}));
    EXPECT_EQ(live.count, 6);
    EXPECT_TRUE(live.live);

    // The same timer on kit b must not affect kit a: s8 is then an ordinary record again, so six
    // records are counted and none is live.
    RunningTimerRunning elsewhere = running;
    elsewhere.projectId = u"b"_s;
    EXPECT_EQ(recentSessions(eight, elsewhere).count, 6);
    EXPECT_FALSE(recentSessions(eight, elsewhere).live);
    EXPECT_EQ(recentSessions(paneKit(u"a"_s), RunningTimerIdle{}).count, 0);
}

TEST(InspectorModelTest, TabsOfferLandedPanesAndTimeOnlyForCollectionKits)
{
    // Time is put before Photos on purpose. The tabs still come out as Overview, Photos, Time, so
    // their order does not follow the order of the panes.
    const InspectorPanes panes{{InspectorTab::Time, {}}, {InspectorTab::Photos, {}}};
    EXPECT_THAT(offeredInspectorTabs(paneKit(u"a"_s), panes),
                ElementsAre(InspectorTab::Overview, InspectorTab::Photos, InspectorTab::Time));
    const auto wish = offeredInspectorTabs(paneKit(u"w"_s, {.isWishList = true}), panes);
    EXPECT_THAT(wish, ElementsAre(InspectorTab::Overview, InspectorTab::Photos));
    // A wished tab that is not on offer falls back to the Overview, while an offered one is kept.
    // Inspectors rely on this when the last tab does not exist for the next kit.
    EXPECT_EQ(shownInspectorTab(InspectorTab::Time, wish), InspectorTab::Overview);
    EXPECT_EQ(shownInspectorTab(InspectorTab::Photos, wish), InspectorTab::Photos);
    EXPECT_THAT(offeredInspectorTabs(paneKit(u"a"_s), {}), ElementsAre(InspectorTab::Overview));
}

// Builds a host in a shown window over fakes, with the timer cubit, preferences and analytics
// manager being the real classes. Tests reach the widgets through m_host and may delete and
// replace it, so a reference to an inspector must not be kept across a rebuild.
class ProjectInspectorTest : public ::testing::Test
{
protected:
    ProjectInspectorTest()
    {
        m_locale.install();
        m_locale.initialize();
        // The callback reads m_currencyCode at each call, so a test can change the default
        // currency later. It captures this and is held outside the fixture, which is why the
        // destructor has to replace it.
        setDefaultCurrencyCodeSource([this] { return m_currencyCode; });
        // The last tab is static, so without this a test that chose Photos would decide which tab
        // the next test opens on.
        DesktopProjectInspector::setLastTab(InspectorTab::Overview);
        // the fake keeps one list; a wishlist item is found in it all the same
        m_repository.setKits(
            {paneKit(u"a"_s), paneKit(u"b"_s), paneKit(u"w"_s, {.isWishList = true})});
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_host = new DesktopProjectInspectorHost(services());
        layout->addWidget(m_host);
        m_window.resize(860, 760);
        m_window.show();
        settle();
    }

    ~ProjectInspectorTest() override
    {
        // The host goes first, while the services it points to and the currency source are still
        // there. Tests that delete it themselves set m_host to null, which makes this a no-op.
        delete m_host;
        setDefaultCurrencyCodeSource({});
    }

    // Reads the fixture's members at the time of the call and mostly passes pointers to them.
    // Assigning m_panes, m_colors, m_showInDrills or m_flags afterwards does not reach a host that
    // is already built; call rebuildHost for that.
    DesktopInspectorServices services()
    {
        DesktopInspectorServices s;
        s.projects = &m_repository;
        s.timer = &m_timer;
        s.flow = &m_flow;
        s.locale = &m_locale;
        s.close = [this] { ++m_closed; };
        // Passes on the subject's subscription, so a value added to m_defaultCurrency reaches the
        // inspector's listener.
        s.listenDefaultCurrency = [this](std::function<void(const Currency &)> listener) {
            return m_defaultCurrency.listen(std::move(listener));
        };
        s.urls = &m_launcher;
        s.clock = &m_clock;
        s.analytics = &m_analytics;
        s.panes = m_panes;
        s.colors = m_colors;
        s.showInDrills = m_showInDrills;
        s.flags = m_flags;
        return s;
    }

    // Panes that only say which kit they were made for.
    void useFakePanes()
    {
        // Appends to m_panes without clearing it, so call this once per test. Overview is left out
        // because the inspector brings that tab itself.
        for (const InspectorTab tab :
             {InspectorTab::Photos, InspectorTab::Colors, InspectorTab::Time}) {
            m_panes.append({tab, [tab](const Project &project, QWidget *parent) {
                                // The label's text is the kit's id, which lets a test tell whose
                                // pane is shown. Tests cast the pane back to QLabel, so the fakes
                                // must stay labels.
                                auto *pane =
                                    new QLabel(project.documentID().value_or(QString()), parent);
                                pane->setObjectName(u"pane%1"_s.arg(static_cast<int>(tab)));
                                return pane;
                            }});
        }
        rebuildHost();
    }

    // Needed after a change to the services. It destroys the old host, so fetch inspectors and
    // buttons again and call show once more afterwards.
    void rebuildHost()
    {
        delete m_host;
        m_host = new DesktopProjectInspectorHost(services());
        m_window.layout()->addWidget(m_host);
    }

    // Shows a kit and returns its inspector. The reference holds while the same id stays shown;
    // showing another id brings a new inspector.
    DesktopProjectInspector &show(const QString &id)
    {
        m_host->showDocument(id);
        settle();
        // EXPECT is used because ASSERT leaves with a plain return, which does not compile in a
        // function that returns a value.
        EXPECT_NE(m_host->inspector(), nullptr);
        return *m_host->inspector();
    }

    // Looks the button up at each call, so it belongs to the inspector shown now even after a
    // change of kit.
    InspectorTimerButton &timerButton() { return *m_host->inspector()->hero()->timerButton(); }

    // Gives an empty string when there is no host or nothing is showing. Tables of cases can
    // therefore use an empty message to mean that no snack bar is expected.
    QString snackText()
    {
        SnackBarHost *host = SnackBarHost::nearest(m_host);
        return host && host->isShowingMessage() ? host->label()->text() : QString();
    }

    QStringList detailLabels()
    {
        QStringList labels;
        for (auto *label : m_host->inspector()->overview()->detailsCard()->findChildren<QLabel *>(
                 u"detailLabel"_s))
            labels.append(label->text());
        return labels;
    }

    QString detailValue(const QString &label)
    {
        for (auto *row :
             m_host->inspector()->overview()->detailsCard()->findChildren<InspectorDetailRow *>()) {
            if (row->findChild<QLabel *>(u"detailLabel"_s)->text() == label)
                return row->valueLabel()->text();
        }
        return u"<none>"_s;
    }

    // The order of these members matters. Preferences take the store and the clock, analytics take
    // the events and the clock, and the timer takes preferences, repository, clock and analytics;
    // each must be built before its user and destroyed after it.
    FakeClock m_clock;
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    FakeWorkLogRepository m_repository;
    RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    RunningTimerCubit m_timer{m_preferences, m_repository, m_clock, u"alice"_s, m_analytics};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    FakeFlow m_flow;
    FakeLauncher m_launcher;
    // The default currency is known in two ways: this code is read on demand, and the subject
    // below announces changes. A test that switches currency has to update both.
    QString m_currencyCode = u"USD"_s;
    BehaviorSubject<Currency> m_defaultCurrency{Currency::fromCode(u"USD"_s)};
    InspectorPanes m_panes;
    const ColorCodesService *m_colors = nullptr;
    // When empty, the drills feature is off and the size row has no button.
    std::function<void(QWidget *, const Project &)> m_showInDrills;
    FeatureFlags *m_flags = nullptr;
    // Counts calls of the close callback, so a test can tell one close from two.
    int m_closed = 0;
    QWidget m_window;
    DesktopProjectInspectorHost *m_host = nullptr;
};

TEST_F(ProjectInspectorTest, AnotherKitsRunningTimerIsNotStoppedFromHere)
{
    m_timer.startTimer(u"a"_s);
    show(u"b"_s);
    EXPECT_EQ(timerButton().text(), u"Start Timer"_s);
    // A's timer is running, so the click is refused with a snack bar and the timer's state still
    // names A. The button nevertheless says "Start Timer", as B itself has no running time.
    QTest::mouseClick(&timerButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(), u"Stop the current timer first"_s);
    EXPECT_EQ(timedProjectId(m_timer.state()), u"a"_s);
    EXPECT_TRUE(std::holds_alternative<RunningTimerRunning>(m_timer.state()));

    // with A paused, B's button starts B's timer
    runTask(m_timer.pauseTimer());
    QTest::mouseClick(&timerButton(), Qt::LeftButton);
    const auto *running = std::get_if<RunningTimerRunning>(&m_timer.state());
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->projectId, u"b"_s);
}

// Walks the button through start, pause and resume on the fake clock. The label shows the time
// while the tooltip names what the next click does.
TEST_F(ProjectInspectorTest, PausingFromTheHeaderFreezesTheTime)
{
    show(u"a"_s);
    QTest::mouseClick(&timerButton(), Qt::LeftButton);
    EXPECT_EQ(timerButton().text(), u"0:00:00"_s);
    EXPECT_EQ(timerButton().toolTip(), u"Pause"_s);
    m_clock.advance(1s);
    EXPECT_EQ(timerButton().text(), u"0:00:01"_s);
    // One second has already passed, so 64 more make 65, shown as 0:01:05. This also checks the
    // carry from seconds into minutes.
    m_clock.advance(64s);
    EXPECT_EQ(timerButton().text(), u"0:01:05"_s);

    QTest::mouseClick(&timerButton(), Qt::LeftButton);
    // Pausing is an asynchronous task, unlike starting, so the state is checked only after the
    // pending work has had a chance to run.
    settle();
    ASSERT_TRUE(std::holds_alternative<RunningTimerPaused>(m_timer.state()));
    EXPECT_EQ(timerButton().toolTip(), u"Resume"_s);
    // These ten seconds fall in the pause and must not count. After resuming, two more seconds
    // give 67, shown as 0:01:07, not 0:01:17.
    m_clock.advance(10s);
    EXPECT_EQ(timerButton().text(), u"0:01:05"_s);

    QTest::mouseClick(&timerButton(), Qt::LeftButton);
    EXPECT_TRUE(std::holds_alternative<RunningTimerRunning>(m_timer.state()));
    m_clock.advance(2s);
    EXPECT_EQ(timerButton().text(), u"0:01:07"_s);
}

TEST_F(ProjectInspectorTest, WishlistItemHasNoTimerAndNoTimeTab)
{
    useFakePanes();
    DesktopProjectInspector &inspector = show(u"w"_s);
    // The button and the timeline card still exist for a wishlist kit and are merely hidden.
    // isVisibleTo asks about visibility inside the inspector, whatever the state of the window
    // around it.
    EXPECT_FALSE(inspector.hero()->timerButton()->isVisibleTo(&inspector));
    // An unoffered tab has no button at all, so the lookup gives null. Photos below proves that
    // the strip itself was filled.
    EXPECT_EQ(inspector.tabStrip()->button(InspectorTab::Time), nullptr);
    EXPECT_NE(inspector.tabStrip()->button(InspectorTab::Photos), nullptr);
    EXPECT_FALSE(inspector.overview()->timelineCard()->isVisibleTo(&inspector));
    EXPECT_EQ(inspector.overview()->statsStrip()->valueOf(u"TOTAL TIME"_s), std::nullopt);
}

TEST_F(ProjectInspectorTest, TheNextInspectorOpensOnTheLastTab)
{
    useFakePanes();
    DesktopProjectInspector *first = &show(u"a"_s);
    QTest::mouseClick(first->tabStrip()->button(InspectorTab::Photos), Qt::LeftButton);
    ASSERT_NE(first->pane(), nullptr);
    EXPECT_EQ(static_cast<QLabel *>(first->pane())->text(), u"a"_s);
    // The Overview stays in memory behind the pane and is hidden rather than deleted.
    EXPECT_FALSE(first->overview()->isVisibleTo(first));

    // the same id changes nothing; another gets a new inspector on the same tab
    m_host->showDocument(u"a"_s);
    EXPECT_EQ(m_host->inspector(), first);
    DesktopProjectInspector &second = show(u"b"_s);
    EXPECT_EQ(second.shownTab(), InspectorTab::Photos);
    EXPECT_EQ(static_cast<QLabel *>(second.pane())->text(), u"b"_s);
    EXPECT_TRUE(second.tabStrip()->button(InspectorTab::Photos)->isSelected());
}

TEST_F(ProjectInspectorTest, APressBelowAShortPaneGivesThePaneTheKeys)
{
    useFakePanes();
    DesktopProjectInspector &inspector = show(u"a"_s);
    QTest::mouseClick(inspector.tabStrip()->button(InspectorTab::Photos), Qt::LeftButton);
    QWidget *pane = inspector.pane();
    ASSERT_NE(pane, nullptr);
    // A QLabel does not take focus by default, so without this policy the pane could not receive
    // the keys whatever the inspector did.
    pane->setFocusPolicy(Qt::StrongFocus);
    settle();
    // Qt gives keyboard focus only within the active window, so hasFocus would stay false without
    // this. The focus then starts on the tab button, so that a move to the pane can be seen.
    QApplication::setActiveWindow(&m_window);
    inspector.tabStrip()->button(InspectorTab::Photos)->setFocus();

    QWidget *content = inspector.scrollArea()->widget();
    // A point 40 pixels under the pane's lower edge. The asserts after it make sure that it is
    // inside the visible area and on bare content, not on a child widget, so the click really
    // tests the empty space.
    const QPoint below(content->width() / 2, pane->geometry().bottom() + 40);
    ASSERT_LT(below.y(), inspector.scrollArea()->viewport()->height());
    ASSERT_EQ(content->childAt(below), nullptr);
    ASSERT_FALSE(pane->hasFocus());
    QTest::mouseClick(content, Qt::LeftButton, {}, below);
    EXPECT_TRUE(pane->hasFocus());
}

TEST_F(ProjectInspectorTest, AKitNotListedYetShowsWhenItArrives)
{
    m_host->showDocument(u"new"_s);
    EXPECT_EQ(m_host->inspector(), nullptr);
    // The host remembers the requested id and reacts during setKits, so the inspector is there
    // without waiting. An update of the same id, as with the new name below, keeps that inspector.
    m_repository.setKits({paneKit(u"a"_s), paneKit(u"new"_s)});
    ASSERT_NE(m_host->inspector(), nullptr);
    EXPECT_EQ(m_host->inspector()->project().documentID(), u"new"_s);
    DesktopProjectInspector *shown = m_host->inspector();
    m_repository.setKits({paneKit(u"a"_s), paneKit(u"new"_s, {.projectName = u"Renamed"_s})});
    EXPECT_EQ(m_host->inspector(), shown);

    // Showing no document takes the inspector away; that is looked at after settling.
    m_host->showDocument(std::nullopt);
    settle();
    EXPECT_EQ(m_host->inspector(), nullptr);
}

TEST_F(ProjectInspectorTest, AnUnofferedLastTabShowsTheOverviewMarked)
{
    useFakePanes();
    // Must come before show, because an inspector picks its first tab from this value when it is
    // opened.
    DesktopProjectInspector::setLastTab(InspectorTab::Time);
    DesktopProjectInspector &inspector = show(u"w"_s);
    EXPECT_TRUE(inspector.overview()->isVisibleTo(&inspector));
    EXPECT_EQ(inspector.pane(), nullptr);
    EXPECT_TRUE(inspector.tabStrip()->button(InspectorTab::Overview)->isSelected());
    // only a choice moves the last tab
    EXPECT_EQ(DesktopProjectInspector::lastTab(), InspectorTab::Time);

    // a tab not landed yet (no panes at all) does the same
    m_panes.clear();
    rebuildHost();
    DesktopProjectInspector::setLastTab(InspectorTab::Photos);
    DesktopProjectInspector &plain = show(u"a"_s);
    EXPECT_TRUE(plain.tabStrip()->button(InspectorTab::Overview)->isSelected());
    EXPECT_EQ(plain.tabStrip()->button(InspectorTab::Photos), nullptr);
}

TEST_F(ProjectInspectorTest, TabBadgesCountPhotosColoursAndLoggedTime)
{
    useFakePanes();
    // Each session is one hour, so two give "2h 00m", and the one bag record gives "1". An empty
    // photo list is shown as "0" rather than as no badge, while the Overview has none.
    m_repository.setKits(
        {paneKit(u"a"_s,
                 {.workLogRecords = sessions(2),
                  .bagsRequired = QList<BagsRequiredRecord>{{DrillType::Square, u"dmc_310"_s}},
                  .progressImages = QList<ProgressImageRecord>{}})});
    DesktopProjectInspector &inspector = show(u"a"_s);
    EXPECT_EQ(inspector.tabStrip()->button(InspectorTab::Overview)->badge(), QString());
    EXPECT_EQ(inspector.tabStrip()->button(InspectorTab::Photos)->badge(), u"0"_s);
    EXPECT_EQ(inspector.tabStrip()->button(InspectorTab::Colors)->badge(), u"1"_s);
    EXPECT_EQ(inspector.tabStrip()->button(InspectorTab::Time)->badge(), u"2h 00m"_s);
}

// The time tab's badge is the kit's live total: it counts this kit's running timer each
// second as TOTAL TIME does, and shows while the timer runs on a kit with nothing logged yet.
TEST_F(ProjectInspectorTest, TheTimeBadgeCountsTheRunningTimer)
{
    useFakePanes();
    m_repository.setKits({paneKit(u"a"_s, {.workLogRecords = sessions(2)}), paneKit(u"b"_s)});
    DesktopProjectInspector &logged = show(u"a"_s);
    // Finds the button afresh each time, since showing kit b and then a again replaces the
    // inspector and its tab strip.
    const auto timeBadge = [this] {
        return m_host->inspector()->tabStrip()->button(InspectorTab::Time)->badge();
    };
    m_timer.startTimer(u"a"_s);
    m_clock.advance(17min);
    EXPECT_EQ(timeBadge(), u"2h 17m"_s);
    EXPECT_EQ(logged.overview()->statsStrip()->valueOf(u"TOTAL TIME"_s), timeBadge());
    // Two logged hours plus 17 minutes plus 61 seconds is 2:18:01, and the seconds are cut off,
    // giving 2h 18m. The ten minutes after the pause must not be added.
    m_clock.advance(61s);
    EXPECT_EQ(timeBadge(), u"2h 18m"_s);
    runTask(m_timer.pauseTimer());
    settle();
    m_clock.advance(10min);
    EXPECT_EQ(timeBadge(), u"2h 18m"_s);

    show(u"b"_s);
    // Kit b has no log and no timer, so its badge is empty rather than zero until the timer
    // starts.
    EXPECT_EQ(timeBadge(), QString());
    m_timer.startTimer(u"b"_s);
    m_clock.advance(90s);
    EXPECT_EQ(timeBadge(), loggedTimeLabel(90s));
    // another kit's timer is not this kit's time
    show(u"a"_s);
    EXPECT_EQ(timeBadge(), u"2h 18m"_s);
}

TEST_F(ProjectInspectorTest, StatsAndDetailsOfAKit)
{
    struct Case
    {
        const char *name;
        Project::Changes changes;
        QString rating;
        QString cost;
        bool priceRow;
    };

    // A total is shown even with no amounts, as $0.00, but the Price row appears only when there
    // is a cost. In the second case 10.00 and 2.50 of shipping add up to $12.50.
    const Case cases[] = {
        {"unrated, no amounts", {}, u"—"_s, u"$0.00"_s, false},
        {"four stars",
         {.cost = 10.0, .shippingCost = 2.5, .rating = 4.0},
         u"★★★★"_s,
         u"$12.50"_s,
         true},
        {"synced nine", {.rating = 9.0}, u"★★★★★"_s, u"$0.00"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_repository.setKits({paneKit(u"a"_s, c.changes)});
        // Showing nothing first makes the next show build a new inspector. With the same id the
        // old one would be kept, and the case would test an update instead.
        m_host->showDocument(std::nullopt);
        DesktopProjectInspector &inspector = show(u"a"_s);
        InspectorStatsStrip *strip = inspector.overview()->statsStrip();
        EXPECT_EQ(strip->valueOf(u"RATING"_s), c.rating);
        EXPECT_EQ(strip->valueOf(u"TOTAL COST"_s), c.cost);
        EXPECT_EQ(detailLabels().contains(u"Price"_s), c.priceRow);
    }
}

TEST_F(ProjectInspectorTest, TheSizeRowOffersTheKitInDrillsWhenCanvasSizesAreOn)
{
    struct Case
    {
        const char *name;
        Project::Changes changes;
        QString value;
        QString button; // none: no button
    };

    const QString cover = u"https://photos/cover.jpg"_s;
    // The button needs a cover image. With one, a missing height leads to "Try canvas sizes" and
    // 30 × 40 to "See it in drills", while 300 × 400 is out of range and gets no button, though
    // its value is still shown.
    const Case cases[] = {
        {"a cover without a size tries sizes",
         {.imageUrl = cover, .dimensions = PictureDimensions(40.0, std::nullopt)},
         u"Not set"_s,
         u"Try canvas sizes"_s},
        {"a cover and a size shows in drills",
         {.imageUrl = cover, .dimensions = PictureDimensions(30.0, 40.0)},
         u"30 × 40 cm"_s,
         u"See it in drills"_s},
        {"a size out of range has no button",
         {.imageUrl = cover, .dimensions = PictureDimensions(300.0, 400.0)},
         u"300 × 400 cm"_s,
         {}},
        {"no cover, no button", {.dimensions = PictureDimensions(30.0, 40.0)}, u"30 × 40 cm"_s, {}},
    };
    QStringList opened;
    // The callback refers to the local list above, while m_showInDrills belongs to the fixture, so
    // it is emptied again further down before the list goes.
    m_showInDrills = [&opened](QWidget *, const Project &kit) {
        opened.append(kit.documentID().value_or(QString()));
    };
    rebuildHost();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_repository.setKits({paneKit(u"a"_s, c.changes)});
        m_host->showDocument(std::nullopt);
        show(u"a"_s);
        EXPECT_EQ(detailValue(u"Size"_s), c.value);
        auto *button = m_host->inspector()->overview()->detailsCard()->findChild<QPushButton *>(
            u"kitDrillsButton"_s);
        // A missing button reads as an empty string, which matches the cases that expect none.
        EXPECT_EQ(button ? button->text() : QString(), c.button);
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Taking the id out leaves the list empty, so each click must add its own entry to be
            // counted.
            EXPECT_EQ(opened.takeLast(), u"a"_s);
        }
    }

    // off: the size row as always
    m_showInDrills = {};
    rebuildHost();
    m_repository.setKits({paneKit(u"a"_s, cases[0].changes)});
    show(u"a"_s);
    // The first case again, with a width and no height. Without the drills callback the value is
    // empty instead of "Not set", and the button is gone.
    EXPECT_EQ(detailValue(u"Size"_s), QString());
    EXPECT_EQ(m_host->inspector()->overview()->detailsCard()->findChild<QPushButton *>(
                  u"kitDrillsButton"_s),
              nullptr);
}

TEST_F(ProjectInspectorTest, TheDrillsButtonFollowsTheCanvasSizesFlagWhileShown)
{
    ScriptedHttpClient flagsHttp;
    FeatureFlagsEnvironment environment;
    environment.http = &flagsHttp;
    environment.apiHost = u"http://127.0.0.1:1"_s;
    const auto flags = FeatureFlags::start(false, u"alice"_s, environment);
    // The host gets a plain pointer to an object that this test owns, so the host must be deleted
    // before the test ends; see the last lines.
    m_flags = flags.get();
    m_showInDrills = [](QWidget *, const Project &) {};
    rebuildHost();
    m_repository.setKits({paneKit(
        u"a"_s,
        {.imageUrl = u"https://photos/cover.jpg"_s, .dimensions = PictureDimensions(30.0, 40.0)})});
    show(u"a"_s);
    const auto drillsButton = [this] {
        return m_host->inspector()->overview()->detailsCard()->findChild<QPushButton *>(
            u"kitDrillsButton"_s);
    };
    // the inspector is there before the flags answer, as just after a sign-in
    EXPECT_EQ(drillsButton(), nullptr);
    EXPECT_EQ(detailValue(u"Size"_s), u"30 × 40 cm"_s);
    // The request has been waiting until now, and its answer turns the flag on. The button has to
    // appear in the inspector already shown, without another call of show.
    flagsHttp.release(HttpResponse{
        200, {}, R"({"features":{"dazzloom-canvas-sizes":{"defaultValue":true}}})", {}});
    settle();
    ASSERT_NE(drillsButton(), nullptr);
    EXPECT_EQ(drillsButton()->text(), u"See it in drills"_s);
    // and goes when a refresh turns it off
    flagsHttp.setHandler([](const HttpRequest &) {
        return jsonResponse(R"({"features":{"dazzloom-canvas-sizes":{"defaultValue":false}}})");
    });
    // The refresh is answered by the handler with the flag off. The button must then disappear
    // from the same inspector.
    runTask(flags->refresh());
    settle();
    EXPECT_EQ(drillsButton(), nullptr);
    // The host goes before the flags it points to. Setting the pointer to null keeps the fixture's
    // destructor from deleting it a second time.
    delete m_host;
    m_host = nullptr;
    m_flags = nullptr;
    flags->dispose();
}

TEST_F(ProjectInspectorTest, TimelineEndsWithTheAbandonedOrFinishedDate)
{
    // Both statuses give four rows, and the last label alone depends on the status. With just the
    // order date set, the final row is still present and reads "Not set".
    for (const auto status : {ProjectStatusTypes::Abandoned, ProjectStatusTypes::CompletedKept}) {
        m_repository.setKits({paneKit(u"a"_s, {.status = status, .dateOrdered = at(5, 12)})});
        m_host->showDocument(std::nullopt);
        DesktopProjectInspector &inspector = show(u"a"_s);
        QStringList labels;
        for (auto *label :
             inspector.overview()->timelineCard()->findChildren<QLabel *>(u"timelineLabel"_s))
            labels.append(label->text());
        QStringList values;
        for (auto *value :
             inspector.overview()->timelineCard()->findChildren<QLabel *>(u"timelineValue"_s))
            values.append(value->text());
        const QString last =
            status == ProjectStatusTypes::Abandoned ? u"Date Abandoned"_s : u"Date Finished"_s;
        EXPECT_EQ(labels,
                  (QStringList{u"Date Ordered"_s, u"Date Received"_s, u"Date Started"_s, last}));
        EXPECT_EQ(values.first(), u"March 05, 2025"_s);
        EXPECT_EQ(values.last(), u"Not set"_s);
    }
}

TEST_F(ProjectInspectorTest, ShopLinksOpenWithHttpsOrSayWhyNot)
{
    struct Case
    {
        QString link;
        bool able;
        QString opened;
        QString message;
    };

    // The row shows the link as stored, and the prefix is added when it opens. The third link
    // fails as an address even though the launcher would take it; the fourth is valid but refused
    // by the launcher, and the two have different messages.
    const Case cases[] = {
        {u"shop.example/x"_s, true, u"https://shop.example/x"_s, {}},
        {u"httpshop.example/x"_s, true, u"https://httpshop.example/x"_s, {}},
        {u"not a link"_s, true, {}, u"Invalid URL \"not a link\""_s},
        {u"shop.example/y"_s, false, {}, u"Could not open URL \"shop.example/y\""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        m_launcher.opened.clear();
        m_launcher.able = c.able;
        // A message from the case before could still be showing, and snackText would then report
        // it for this one.
        if (SnackBarHost *host = SnackBarHost::nearest(m_host))
            host->hideMessage();
        m_repository.setKits(
            {paneKit(u"a"_s, {.obtainedFrom = u"Shop"_s, .obtainedFromUrl = c.link})});
        m_host->showDocument(std::nullopt);
        show(u"a"_s);
        EXPECT_EQ(detailValue(u"Shop"_s), u"Shop · "_s + c.link);
        QLabel *value = nullptr;
        for (auto *row : m_host->inspector()->findChildren<InspectorDetailRow *>()) {
            if (row->findChild<QLabel *>(u"detailLabel"_s)->text() == u"Shop"_s)
                value = row->valueLabel();
        }
        ASSERT_NE(value, nullptr);
        QTest::mouseClick(value, Qt::LeftButton);
        settle();
        // An expected empty address means no launch at all. A list holding one empty string would
        // not equal the empty list, so the two are built separately.
        EXPECT_EQ(m_launcher.opened, c.opened.isEmpty() ? QStringList{} : QStringList{c.opened});
        EXPECT_EQ(snackText(), c.message);
    }
}

TEST_F(ProjectInspectorTest, EditsShowInTheSameInspectorAtTheSameScroll)
{
    // A low window and thirty lines of notes make the content long enough to scroll. The assert on
    // the maximum guards this, since setValue(200) would otherwise be cut to a smaller value and
    // the later check would prove nothing.
    m_window.resize(860, 380);
    m_repository.setKits({paneKit(u"a"_s, {.notes = u"Line\n"_s.repeated(30)})});
    DesktopProjectInspector &inspector = show(u"a"_s);
    QScrollBar *bar = inspector.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);

    m_repository.setKits(
        {paneKit(u"a"_s,
                 {.projectName = u"Renamed"_s,
                  .artistName = u"Ana"_s,
                  .notes = u"Line\n"_s.repeated(30),
                  .rating = 2.0,
                  .bagsRequired = QList<BagsRequiredRecord>{{DrillType::Square, u"dmc_310"_s}}})});
    settle();
    // The address is compared, so the edit must update the widgets in place. A rebuilt inspector
    // would start with its scroll bar at the top.
    EXPECT_EQ(m_host->inspector(), &inspector);
    EXPECT_EQ(inspector.hero()->nameLabel()->text(), u"Renamed"_s);
    EXPECT_EQ(inspector.hero()->metaLabel()->text(), u"Ana · Square · Full Drill"_s);
    EXPECT_EQ(inspector.overview()->statsStrip()->valueOf(u"RATING"_s), u"★★"_s);
    EXPECT_EQ(inspector.overview()->statsStrip()->valueOf(u"COLORS"_s), u"1"_s);
    EXPECT_EQ(detailValue(u"Artist"_s), u"Ana"_s);
    EXPECT_EQ(bar->value(), 200);

    // a delete elsewhere leaves the last kit shown
    m_repository.setKits({});
    settle();
    EXPECT_EQ(inspector.hero()->nameLabel()->text(), u"Renamed"_s);
}

TEST_F(ProjectInspectorTest, DefaultCurrencyChangeRerendersTheDetailsAtOnce)
{
    m_repository.setKits(
        {paneKit(u"a"_s, {.cost = 10.0}), paneKit(u"e"_s, {.cost = 10.0, .currency = u"GBP"_s})});
    show(u"a"_s);
    EXPECT_EQ(detailValue(u"Price"_s), u"$10.00"_s);
    // The code is changed before the announcement, because the listener re-renders during add and
    // must already find EUR. The check follows without settling, which proves that the details
    // change at once.
    m_currencyCode = u"EUR"_s;
    m_defaultCurrency.add(Currency::fromCode(u"EUR"_s));
    EXPECT_EQ(detailValue(u"Price"_s), u"€10.00"_s);
    // the strip follows at the next rebuild only
    EXPECT_EQ(m_host->inspector()->overview()->statsStrip()->valueOf(u"TOTAL COST"_s), u"$10.00"_s);

    // This kit has its own currency, GBP, so the default of EUR does not touch its price.
    show(u"e"_s);
    EXPECT_EQ(detailValue(u"Price"_s), u"£10.00"_s);
}

TEST_F(ProjectInspectorTest, PastTimeIsAddedUnderATenLetterId)
{
    DesktopProjectInspector &inspector = show(u"a"_s);
    // From 09:00 to 11:00 is 120 minutes, and the 30 minutes given last are taken off, so the
    // record lasts 90 and the strip shows 1h 30m.
    inspector.addPastTime(TimeEntryDraft(at(5, 9), at(5, 11), 30min));
    settle();
    const QList<WorkLogRecord> log = m_repository.workLogOf(u"a"_s);
    ASSERT_EQ(log.size(), 1);
    // Both ends of the pattern are anchored, so an id that is longer or holds digits fails as
    // well.
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z]{10}$"_s).match(log.first().recordId()).hasMatch());
    EXPECT_EQ(log.first().duration(), 90min);
    EXPECT_EQ(m_events.names.last(), u"time_track_time_added"_s);
    EXPECT_EQ(inspector.tabStrip()->button(InspectorTab::Overview)->badge(), QString());
    EXPECT_EQ(inspector.overview()->statsStrip()->valueOf(u"TOTAL TIME"_s), u"1h 30m"_s);
}

// The headline total counts this kit's running stretch each second, like the kit cards.
TEST_F(ProjectInspectorTest, TheTotalTimeCountsTheRunningSession)
{
    m_repository.setKits({paneKit(u"a"_s, {.workLogRecords = sessions(1)}), paneKit(u"b"_s)});
    DesktopProjectInspector &inspector = show(u"a"_s);
    InspectorStatsStrip *strip = inspector.overview()->statsStrip();
    EXPECT_EQ(strip->valueOf(u"TOTAL TIME"_s), u"1h 00m"_s);

    m_timer.startTimer(u"a"_s);
    // One logged hour and 150 seconds is 1:02:30, shown without seconds as 1h 02m. Thirty seconds
    // more complete the minute and give 1h 03m.
    m_clock.advance(150s);
    EXPECT_EQ(strip->valueOf(u"TOTAL TIME"_s), u"1h 02m"_s);
    m_clock.advance(30s);
    EXPECT_EQ(strip->valueOf(u"TOTAL TIME"_s), u"1h 03m"_s);

    // paused, the stretch is in the stored log and the total stands still
    runTask(m_timer.pauseTimer());
    settle();
    m_clock.advance(10min);
    EXPECT_EQ(strip->valueOf(u"TOTAL TIME"_s), u"1h 03m"_s);

    // another kit's timer leaves this total alone
    m_timer.startTimer(u"b"_s);
    m_clock.advance(5min);
    EXPECT_EQ(strip->valueOf(u"TOTAL TIME"_s), u"1h 03m"_s);
}

// The first session of a kit, still running, is one bar of the card's six, full height and
// pulsing, not a block over the whole chart.
TEST_F(ProjectInspectorTest, ALoneRunningSessionIsOneBarOfSix)
{
    DesktopProjectInspector &inspector = show(u"a"_s);
    auto *card = inspector.findChild<InspectorSessionsCard *>(u"sessionsCard"_s);
    ASSERT_NE(card, nullptr);
    m_timer.startTimer(u"a"_s);
    m_clock.advance(20s);
    settle();
    SessionBars *bars = card->bars();
    ASSERT_TRUE(bars->isVisibleTo(&inspector));
    ASSERT_EQ(bars->fractions().size(), 1);
    const QRect bar = bars->barRect(0);
    EXPECT_EQ(bar.left(), 0);
    EXPECT_EQ(bar.height(), SessionBars::kHeight);
    // Six bars have five gaps of 7 between them, so one bar gets a sixth of what is left, plus a
    // pixel for rounding. At a width of 335 that is (335 - 35) / 6 + 1 = 51 at most.
    EXPECT_LE(bar.width(), (bars->width() - 5 * 7) / 6 + 1);
    EXPECT_EQ(card->card()->trailingLabel()->text(), u"last 1"_s);
}

TEST_F(ProjectInspectorTest, TheSessionsCardDrawsTheLastSessionsAndLeadsToTheLog)
{
    useFakePanes();
    m_repository.setKits(
        {paneKit(u"a"_s, {.workLogRecords = sessions(8)}), paneKit(u"w"_s, {.isWishList = true})});
    DesktopProjectInspector &inspector = show(u"a"_s);
    auto *card = inspector.findChild<InspectorSessionsCard *>(u"sessionsCard"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisibleTo(&inspector));
    EXPECT_EQ(card->card()->titleLabel()->text(), u"Sessions"_s);
    EXPECT_EQ(card->card()->trailingLabel()->text(), u"last 6"_s);
    EXPECT_EQ(card->bars()->fractions().size(), 6);

    // this kit's running session is the last bar, redrawn each second
    m_timer.startTimer(u"a"_s);
    m_clock.advance(61s);
    // Eight sessions are logged, but the running one takes a place: five records and the live bar
    // still make six, so the label stays "last 6".
    ASSERT_EQ(card->bars()->fractions().size(), 6);
    const QString live = card->bars()->toolTips().last();
    EXPECT_TRUE(live.startsWith(u"Timer Running"_s)) << live.toStdString();
    m_clock.advance(60s);
    // A minute later the text must differ, which shows that the live bar is redrawn while the
    // timer runs and not just when it starts.
    EXPECT_NE(card->bars()->toolTips().last(), live);
    EXPECT_EQ(card->card()->trailingLabel()->text(), u"last 6"_s);

    // a past hour goes into the kit's log through the hours dialog
    auto *layer = new OverlayLayer(&m_window);
    QTest::mouseClick(card->actions()->addButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(layer->top(), nullptr);
    EXPECT_EQ(child<QLabel>(*layer->top(), u"hoursDialogTitle"_s)->text(), u"Add Past Time"_s);
    QTest::mouseClick(child<QPushButton>(*layer->top(), u"hoursConfirm"_s), Qt::LeftButton);
    settle();
    // The dialog is confirmed with its own proposal, which adds one record to the eight. The
    // running session is not among the nine, as it enters the log with a pause.
    EXPECT_EQ(m_repository.workLogOf(u"a"_s).size(), 9);

    QTest::mouseClick(card->actions()->viewButton(), Qt::LeftButton);
    EXPECT_EQ(inspector.shownTab(), InspectorTab::Time);

    // Starts the wishlist kit on the Overview whatever tab the view button left behind, so the
    // card is hidden because of the kit and not because of the tab.
    DesktopProjectInspector::setLastTab(InspectorTab::Overview);
    show(u"w"_s);
    auto *wishCard = m_host->inspector()->findChild<InspectorSessionsCard *>(u"sessionsCard"_s);
    ASSERT_NE(wishCard, nullptr);
    EXPECT_FALSE(wishCard->isVisibleTo(m_host->inspector()));
}

// The two buttons act through the services: close calls the callback once, and edit hands the
// shown project to the flow. The inspector changes nothing itself, so it is still there for the
// second click.
TEST_F(ProjectInspectorTest, CloseAndEditGoToTheirActions)
{
    show(u"a"_s);
    QTest::mouseClick(m_host->inspector()->hero()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(m_closed, 1);
    EXPECT_EQ(m_host->inspector()->hero()->closeButton()->toolTip(), u"Close"_s);
    QTest::mouseClick(m_host->inspector()->hero()->editButton(), Qt::LeftButton);
    ASSERT_EQ(m_flow.edited.size(), 1);
    EXPECT_EQ(m_flow.edited.first().documentID(), u"a"_s);
}

TEST_F(ProjectInspectorTest, FactoryBuildsOverTheSignedInObjects)
{
    // The factories below make the scope's own repository, timer and flow, apart from the
    // fixture's. The timer's factory fetches the repository from the same scope, so both work on
    // the same kits.
    UserScope scope(u"alice"_s);
    scope.registerFactory<ProjectsRepository>([](UserScope &) {
        auto repository = std::make_unique<FakeWorkLogRepository>();
        repository->setKits({paneKit(u"a"_s)});
        return repository;
    });
    scope.registerFactory<RunningTimerCubit>([this](UserScope &s) {
        return std::make_unique<RunningTimerCubit>(
            m_preferences, s.get<ProjectsRepository>(), m_clock, s.userId(), m_analytics);
    });
    scope.registerFactory<ProjectsFlow>([](UserScope &) { return std::make_unique<FakeFlow>(); });
    scope.registerFactory<DesktopSelectionCubit>(
        [](UserScope &) { return std::make_unique<DesktopSelectionCubit>(); });
    DesktopSelectionCubit &selection = scope.get<DesktopSelectionCubit>();
    // A selection has to exist first, or its clearing by the close button could not be seen.
    selection.select(u"a"_s, false);

    const ProjectInspectorFactory make = projectInspectorFactory(scope, m_locale, nullptr);
    // No parent is given, so the unique_ptr owns the widget.
    std::unique_ptr<QWidget> widget(make(paneKit(u"a"_s), {}, nullptr));
    auto *inspector = qobject_cast<DesktopProjectInspector *>(widget.get());
    ASSERT_NE(inspector, nullptr);
    QTest::mouseClick(inspector->hero()->timerButton(), Qt::LeftButton);
    EXPECT_EQ(timedProjectId(scope.get<RunningTimerCubit>().state()), u"a"_s);
    // without a close of its own the inspector clears the selection
    QTest::mouseClick(inspector->hero()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(selection.state(), std::nullopt);
    // The widget uses objects that belong to the scope, so it is destroyed before the scope ends.
    widget.reset();
    scope.end();
}

TEST_F(ProjectInspectorTest, Screenshots)
{
    const Project full =
        Project(DrillType::Round,
                FullOrPartialDrillType::Partial,
                ProjectStatusTypes::Started,
                {.documentID = u"full"_s,
                 .imageUrl = u"https://photos/lavender.jpg"_s,
                 .projectName = u"Lavender Fields at Dusk"_s,
                 .dimensions = PictureDimensions(40.0, 50.0),
                 .obtainedFrom = u"Dotty Shop"_s,
                 .obtainedFromUrl = u"dottyshop.example/kits/lavender"_s,
                 .artistName = u"Mira Holt"_s,
                 .cost = 24.99,
                 .shippingCost = 4.5,
                 .numberOfColors = 6.0,
                 .dateOrdered = at(1, 10),
                 .dateReceived = at(4, 10),
                 .dateStarted = at(6, 10),
                 .notes = u"Started with the sky; the purples need a second bag."_s,
                 .rating = 4.0,
                 .workLogRecords = sessions(3),
                 .bagsRequired = QList<BagsRequiredRecord>{{DrillType::Round, u"dmc_3766"_s},
                                                           {DrillType::Round, u"dmc_208"_s},
                                                           {DrillType::Round, u"custom_1"_s}}});
    const Project wish = Project(DrillType::Square,
                                 FullOrPartialDrillType::Full,
                                 ProjectStatusTypes::WishList,
                                 {.documentID = u"wish"_s,
                                  .imageUrl = u"https://photos/koi.jpg"_s,
                                  .projectName = u"Koi Pond"_s,
                                  .isWishList = true,
                                  .obtainedFrom = u"Market"_s,
                                  .cost = 18.0});
    m_repository.setKits({full, wish});
    // A local object that the host will point to through m_colors. It has to outlive the host,
    // which is why the host is deleted at the end of the test.
    ColorCodesService catalogues;
    // Waits for the catalogue to load, so that the swatches find their colours when the inspector
    // is built.
    runTask(catalogues.colorsFuture());
    m_colors = &catalogues;
    m_showInDrills = [](QWidget *, const Project &) {};
    rebuildHost();
    // the catalogue's own colours; a custom colour takes the unknown fill
    show(u"full"_s);
    // The fills follow the order of the bags: two catalogue colours, then custom_1, which the
    // catalogue does not know and which therefore has no fill.
    const auto fills = m_host->inspector()->overview()->findChild<InspectorSwatches *>()->fills();
    ASSERT_EQ(fills.size(), 3);
    const auto blue = catalogues.colorById(u"dmc_3766"_s);
    ASSERT_TRUE(blue && blue->color);
    EXPECT_EQ(fills[0], QColor::fromRgba(*blue->color));
    EXPECT_TRUE(fills[1].has_value());
    EXPECT_EQ(fills[2], std::nullopt);
    m_window.resize(860, 900);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        m_host->showDocument(u"full"_s);
        m_timer.startTimer(u"full"_s);
        m_clock.advance(75s);
        settle();
        writeScreenshot(m_window, u"kit_pane_full"_s, language);
        // Discarding throws away the 75 seconds, so the second language starts from the same log
        // and total as the first. A pause would write them as a session and change the picture.
        runTask(m_timer.discardTimer());
        m_host->showDocument(u"wish"_s);
        settle();
        writeScreenshot(m_window, u"kit_pane_wishlist"_s, language);
    }
    m_locale.setLocale(u"en"_s);
    // Ends the host's use of the local catalogue before that is destroyed; the null pointer makes
    // the fixture's own delete harmless.
    delete m_host;
    m_host = nullptr;
}
