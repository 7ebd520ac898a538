// The timer's displays, the sidebar card, the time log pane and the hours dialog, on a fake
// clock; screenshots of each go to the build tree.
#include <gmock/gmock.h>

#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/projects_bloc.h"
#include "blocs/running_timer_cubit.h"
#include "blocs/time_tracking_bloc.h"
#include "dazz_build_paths.h"
#include "desktop/projects/desktop_hours_dialog.h"
#include "desktop/projects/desktop_time_log_pane.h"
#include "desktop/projects/desktop_timer_actions.h"
#include "desktop/projects/kit_painting.h"
#include "desktop/projects/kit_sections_model.h"
#include "desktop/projects/kit_sections_view.h"
#include "desktop/projects/session_bars.h"
#include "desktop/projects/time_log_list.h"
#include "desktop/projects/timer_chip_painter.h"
#include "desktop/projects/weekly_hours_chart.h"
#include "desktop/shell/desktop_running_timer_card.h"
#include "desktop/stats/kit_estimate_block.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "list_fakes.h"
#include "models/time_entry_format.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "run_task.h"
#include "styles/app_theme.h"
#include "styles/theme_applier.h"
#include "time_tracking_fakes.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/feature_flag_source.h"
#include "utils/fire_and_forget.h"
#include "widget_helpers.h"
#include "widgets/elapsed_time.h"
#include "widgets/photo_thumbnail.h"
#include "widgets/time_entry/time_entry_breaks_bar.h"
#include "widgets/time_entry/time_entry_editor.h"
#include "widgets/time_entry/time_entry_timeline.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

// 5 March 2025, 14:37 local time.
LocalDateTime at1437()
{
    return LocalDateTime::fromFields(2025, 3, 5, 14, 37);
}

// A started, square, full-drill kit. Without a log it has no time recorded, which the tests of
// empty displays rely on.
Project kit(const QString &id, const QString &name, QList<WorkLogRecord> log = {})
{
    return Project(DrillType::Square,
                   FullOrPartialDrillType::Full,
                   ProjectStatusTypes::Started,
                   {.documentID = id, .projectName = name, .workLogRecords = std::move(log)});
}

// The display is built once at setStart() and then whenever the elapsed time reaches a whole
// second, not a second after the last build. With 300 ms already gone, the next build is due after
// 700 ms: 699 ms bring nothing, one more brings exactly 1 s.
TEST(ElapsedTimeBuilderTest, TicksOnWholeSecondsOfTheElapsedTime)
{
    FakeClock clock;
    const LocalDateTime start = LocalDateTime::now(clock);
    clock.advance(300ms);
    QList<Duration> built;
    // The callback holds a reference to built, which is declared first and so outlives the
    // builder.
    ElapsedTimeBuilder builder(clock, [&built](Duration elapsed) { built.append(elapsed); });
    builder.setStart(start);
    ASSERT_EQ(built.size(), 1);
    clock.advance(699ms);
    EXPECT_EQ(built.size(), 1);
    clock.advance(1ms);
    ASSERT_EQ(built.size(), 2);
    EXPECT_EQ(built.last(), 1s);
    clock.advance(999ms);
    EXPECT_EQ(built.size(), 2);
    clock.advance(1ms);
    EXPECT_EQ(built.size(), 3);

    // Clearing the start has to cancel the pending tick as well, or the fake clock would still
    // hold a timer.
    builder.setStart(std::nullopt);
    EXPECT_EQ(clock.pendingTimers(), 0U);
    // A start 300 ms in the future gives a negative elapsed time, and the wait is the 300 ms up to
    // zero.
    EXPECT_EQ(ElapsedTimeBuilder::untilNextSecond(-300ms), 300ms);
    // Exactly on a second the wait is a full second and not 0, which would tick again at once.
    EXPECT_EQ(ElapsedTimeBuilder::untilNextSecond(2s), 1000ms);
}

// A fixed end makes the display static: 95 s between start and end plus the 5 s passed as the
// third value give 100. No timer is pending, so ten more seconds change nothing.
TEST(ElapsedTimerDisplayTest, APausedDisplayShowsTheWholeWorkAndNeverTicks)
{
    FakeClock clock;
    const LocalDateTime start = LocalDateTime::now(clock);
    ElapsedTimerDisplay display(clock, [](Duration d) {
        return QString::number(std::chrono::duration_cast<std::chrono::seconds>(d).count());
    });
    display.showTime(start, start + 95s, 5s);
    EXPECT_EQ(display.text(), u"100"_s);
    EXPECT_EQ(clock.pendingTimers(), 0U);
    clock.advance(10s);
    EXPECT_EQ(display.text(), u"100"_s);
}

// Sets up a kit repository, a fake clock and a running-timer cubit that the displays share. The
// member order matters: the cubit holds on to the preferences, repository, clock and analytics
// declared above it, and the window comes after it, so the widgets go before the timer they watch.
class TimeDisplaysTest : public testing::Test
{
protected:
    TimeDisplaysTest()
    {
        m_locale.install();
        m_locale.initialize();
        applyTheme(*qApp, appThemeLight());
        // Moves the fake clock to 14:37 on 5 March, the "now" that the expected times below are
        // counted from.
        m_clock.setNow(at1437().instant());
        m_repository.setKits({kit(u"sunset"_s, u"Sunset"_s), kit(u"meadow"_s, u"Meadow"_s)});
        m_window.resize(900, 700);
        // A child of the window, which deletes it. Dialogs opened from the window are found
        // through its top().
        m_layer = new OverlayLayer(&m_window);
    }

    // Hands out pointers to the fixture's members, so a widget given these must not outlive the
    // fixture. The third service is left null.
    DesktopTimerServices services() { return {&m_timer, &m_repository, nullptr, &m_clock}; }

    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    FakeClock m_clock;
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    FakeWorkLogRepository m_repository;
    RunningTimerCubit m_timer{m_preferences, m_repository, m_clock, u"user-a"_s, m_analytics};
    QWidget m_window;
    OverlayLayer *m_layer = nullptr;
};

// Follows one card through its states: hidden without a timer, shown with time and name, with and
// without a picture, with its kit gone, and hidden again as soon as the timer is stopped.
TEST_F(TimeDisplaysTest, TheCardFollowsTheTimerAndGoesBeforeTheWrite)
{
    auto *column = new QVBoxLayout(&m_window);
    auto *card = new DesktopRunningTimerCard(services(), m_clock);
    column->addWidget(card);
    column->addStretch(1);
    m_window.show();
    EXPECT_FALSE(card->isVisibleTo(&m_window));

    m_timer.startTimer(u"sunset"_s);
    // 75 seconds after the start the card reads 0:01:15; the fake clock runs the ticks in between.
    m_clock.advance(75s);
    EXPECT_TRUE(card->isVisibleTo(&m_window));
    EXPECT_EQ(card->elapsed()->text(), u"0:01:15"_s);
    EXPECT_EQ(card->nameLabel()->text(), u"Sunset"_s);
    EXPECT_EQ(card->pauseButton()->toolTip(), u"Pause"_s);
    EXPECT_EQ(card->accessibleName(), u"Timer Running"_s);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        writeScreenshot(*card, u"timer_card"_s, language);
    }
    m_locale.setLocale(u"en"_s);

    // The kit has no image URL yet, so no picture is shown. Setting the kits again with a URL
    // updates the card while the timer runs on.
    EXPECT_FALSE(card->picture()->isVisibleTo(card));
    m_repository.setKits({kit(u"sunset"_s, u"Sunset"_s)
                              .copyWith({.imageUrl = u"https://photos.example/sunset.jpg"_s})});
    EXPECT_TRUE(card->picture()->isVisibleTo(card));
    EXPECT_EQ(card->picture()->url(), u"https://photos.example/sunset.jpg"_s);

    // With its kit gone from the repository the card stays up, shows an ellipsis for the name and
    // drops the picture.
    m_repository.setKits({});
    EXPECT_EQ(card->nameLabel()->text(), u"…"_s);
    EXPECT_FALSE(card->picture()->isVisibleTo(card));

    // Keeps the stop's write pending, so the check below sees the moment before anything is saved.
    // The task cannot be run to its end here: it would wait for a write that is released only two
    // lines later.
    m_repository.holdWrites();
    fireAndForget(stopDesktopTimer(card, services()), u"stop"_s);
    EXPECT_FALSE(card->isVisibleTo(&m_window));
    // Lets the held write finish before the fixture is torn down, since the stop task still uses
    // its members.
    m_repository.release();
}

// Covers the chip of the timed kit and that of another one: idle, running and paused.
TEST_F(TimeDisplaysTest, ChipsShowTheTimedKitAndStarts)
{
    TimerChipPainter chips(m_timer, m_clock);
    KitRowValues sunset;
    sunset.documentId = u"sunset"_s;
    sunset.status = ProjectStatusTypes::Started;
    sunset.kit = kit(u"sunset"_s, u"Sunset"_s);
    // A copy that still holds the Sunset kit. Only documentId is changed, so that is what tells
    // the two rows apart here.
    KitRowValues meadow = sunset;
    meadow.documentId = u"meadow"_s;
    EXPECT_EQ(chips.text(sunset), u"Start Timer"_s);
    EXPECT_EQ(chips.toolTip(sunset), QString());

    // No timer is running, so the click starts one for this kit; 65 seconds later the chip shows
    // 0:01:05 and offers to pause.
    chips.click(sunset, &m_window);
    m_clock.advance(65s);
    EXPECT_EQ(chips.text(sunset), u"0:01:05"_s);
    EXPECT_EQ(chips.toolTip(sunset), u"Pause"_s);
    EXPECT_FALSE(chips.shows(meadow)); // another kit's timer runs
    // The kit has no logged sessions, so the live total is the running 65 seconds alone, shown as
    // whole minutes.
    EXPECT_EQ(chips.liveTotal(sunset), u"1m"_s);

    QStringList ticked;
    QObject::connect(&chips, &TimerChipPainter::ticked, &chips, [&ticked](const QString &id) {
        ticked.append(id);
    });
    // One more second gives one tick, and it carries the id of the timed kit, so a view can
    // repaint just that one.
    m_clock.advance(1s);
    EXPECT_EQ(ticked, QStringList{u"sunset"_s});

    // Room for two chips side by side, at 10 and at 220, painted with the last argument false and
    // true.
    QImage image(420, 60, QImage::Format_ARGB32_Premultiplied);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        image.fill(appliedTheme().colors.surface);
        QPainter painter(&image);
        chips.paint(painter, QRect(10, 16, 190, 28), sunset, false);
        chips.paint(painter, QRect(220, 16, 190, 28), sunset, true);
        // The painter has to let go of the image before it is saved, and before the next round
        // fills it again.
        painter.end();
        // QImage::save() does not create folders, so the target is made first.
        QDir().mkpath(QString::fromUtf8(DAZZ_SCREENSHOT_DIR));
        image.save(QString::fromUtf8(DAZZ_SCREENSHOT_DIR) + u"/timer_chip_light_"_s + language
                   + u".png"_s);
    }
    // Back to English, because the checks that follow compare English texts.
    m_locale.setLocale(u"en"_s);

    // Pausing is a task; runTask() waits for its end, so the chips below are read in the paused
    // state.
    runTask(m_timer.pauseTimer());
    EXPECT_EQ(chips.toolTip(sunset), u"Resume"_s);
    EXPECT_TRUE(chips.shows(meadow)); // a paused timer of another kit may be replaced
    EXPECT_EQ(chips.text(meadow), u"Start Timer"_s);
}

// The card grid's chip: its pill holds the whole label in every language, and only the pill
// (not the free foot of the picture beside it) acts on the timer.
TEST_F(TimeDisplaysTest, TheCardChipHoldsItsLabelAndOnlyThePillTakesClicks)
{
    FakePersonTags tags;
    // Model and tags are declared before the view, so the view is destroyed first and never points
    // at a model that is gone.
    KitSectionsModel model;
    KitSectionsView view;
    // The view is its parent and deletes it. The timer and clock it uses belong to the fixture and
    // outlive both.
    auto *chips = new TimerChipPainter(m_timer, m_clock, &view);
    view.setSectionsModel(&model);
    view.setTimerChipPainter(chips);
    view.resize(1000, 700);
    view.show();
    model.setSections(
        ProjectsBloc::sectionsOf(
            {kit(u"sunset"_s, u"Sunset"_s)}, ProjectSortType::activeFirst, nullptr, {}, tags),
        m_locale.localizations());
    // The rectangles read below exist only once the view has laid out the new section.
    settle();
    const QModelIndex sunset = model.indexOfDocument(u"sunset"_s);
    ASSERT_TRUE(sunset.isValid());
    // A reference into the model's row, so it relies on no new sections being set for the rest of
    // the test.
    const KitRowValues &row = *model.kitAt(sunset);
    // The whole strip kept for the chip on the card. The pill inside it is only as wide as its
    // text needs and sits at the right.
    const QRect area = KitPainting::timerChipRect(view.visualRect(sunset));
    // Measures the label on its own, at 10 px demi-bold, so that the pill's width is checked
    // against the text and not against the painter's own sum.
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    for (const QString &language : {u"en"_s, u"de"_s, u"es"_s, u"fr"_s, u"nl"_s, u"uk"_s}) {
        SCOPED_TRACE(language.toStdString());
        m_locale.setLocale(language);
        const QRect pill = chips->pillRect(area, row);
        // padding, mark and gap around the label
        EXPECT_GE(pill.width(),
                  8 + 12 + 4 + QFontMetrics(font).horizontalAdvance(chips->text(row)) + 8);
        EXPECT_EQ(pill.right(), area.right());
    }
    m_locale.setLocale(u"en"_s);
    // Computed again after the return to English, since the pill's width changes with the language
    // and the clicks below are placed by its left edge.
    const QRect pill = chips->pillRect(area, row);

    QSignalSpy opened(&view, &KitSectionsView::kitActivated);
    // Four pixels left of the pill, still in the chip's strip: the click opens the kit and the
    // timer stays idle.
    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, {}, QPoint(pill.left() - 4, pill.center().y()));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(std::holds_alternative<RunningTimerIdle>(m_timer.state()));

    // Two pixels inside the pill: the timer starts and the count of opened kits stays at 1.
    QTest::mouseClick(
        view.viewport(), Qt::LeftButton, {}, QPoint(pill.left() + 2, pill.center().y()));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(std::holds_alternative<RunningTimerRunning>(m_timer.state()));
}

// Checks the bars for one saved session and a running one, then how the two actions share the
// width they get.
TEST_F(TimeDisplaysTest, SessionBarsAndActionsOfTheSessionsCard)
{
    const LocalDateTime start = LocalDateTime::fromFields(2025, 3, 5, 9, 0);
    SessionBars bars;
    bars.resize(300, SessionBars::kHeight);
    // A saved session of 65 minutes and a running timer of 90 seconds. The tooltips cut to whole
    // minutes, so the second one reads 1m.
    bars.setSessions({WorkLogRecord(u"aaaaaaaaaa"_s, start, start + 65min)}, 90s);
    EXPECT_EQ(bars.toolTips(),
              (QStringList{u"March 05, 2025 · 1h 05m"_s, u"Timer Running · 1m"_s}));
    ASSERT_EQ(bars.fractions().size(), 2);
    // 90 seconds are about 0.023 of the 65 minutes, so the lower bound of 0.08 applies and the bar
    // can still be seen.
    EXPECT_DOUBLE_EQ(bars.fractions()[1], 0.08); // never thinner

    SessionActions actions({}, {});
    // 600 px hold both actions in one row, 180 px do not. render() is called after each resize so
    // that sideBySide() tells the arrangement for the new width.
    actions.resize(600, 80);
    actions.render();
    EXPECT_TRUE(actions.sideBySide());
    actions.resize(180, 80);
    actions.render();
    EXPECT_FALSE(actions.sideBySide());
}

// Adds a time log pane to the shown window, fed by the same repository, timer and clock as the
// other displays.
class TimeLogPaneTest : public TimeDisplaysTest
{
protected:
    // Installs the window's layout, and a widget takes only one, so call this once per test. The
    // pane belongs to the window. The stretch below it leaves the pane at its own height.
    DesktopTimeLogPane *makePane(const Project &project)
    {
        auto *column = new QVBoxLayout(&m_window);
        auto *pane =
            new DesktopTimeLogPane({&m_repository, &m_timer, &m_clock, &m_analytics}, project);
        column->addWidget(pane);
        column->addStretch(1);
        m_window.show();
        settle();
        return pane;
    }
};

TEST_F(TimeLogPaneTest, AnEmptyLogShowsTheEmptyScale)
{
    auto *pane = makePane(kit(u"sunset"_s, u"Sunset"_s));
    // Without any time the scale still has lines at 1 h and 2 h, so the chart does not collapse.
    EXPECT_EQ(pane->chart()->scaleLabels(), (QStringList{u"1h"_s, u"2h"_s}));
    EXPECT_TRUE(child<QLabel>(*pane, u"noTimeLogged"_s)->isVisibleTo(pane));
    EXPECT_EQ(child<QLabel>(*pane, u"noTimeLogged"_s)->text(), u"No time logged yet"_s);

    // no grey tracks up to the 2 h line: a bar's place looks like the space beside it
    const QImage drawn = pane->chart()->grab().toImage();
    // The grabbed image is in device pixels while barArea() is in widget coordinates, so the
    // points are multiplied by this ratio.
    const qreal ratio = drawn.devicePixelRatio();
    for (int day = 0; day < 7; ++day) {
        const QRect bar = pane->chart()->barArea(day);
        // A quarter of the way down the bar's place, compared with a point 3 px to the left of it
        // at the same height, for each of the seven days.
        const int y = bar.top() + bar.height() / 4;
        EXPECT_EQ(drawn.pixel(QPoint(bar.center().x(), y) * ratio),
                  drawn.pixel(QPoint(bar.left() - 3, y) * ratio))
            << "day " << day;
    }
}

// Builds two panes for the same kit, one with the flag source and one without, and expects the
// estimate in the first only.
TEST_F(TimeLogPaneTest, TheEstimateShowsWithTheStatisticsFlag)
{
    class StatsOn final : public FeatureFlagSource
    {
    public:
        bool isOn(const QString &flagKey) const override { return flagKey == u"dazzloom-stats"_s; }
    } flags;

    // three finished kits of 10,000 drills in 10 hours each set the pace
    QList<Project> kits;
    // Sessions of ten hours from 9:00 on the first of May, June and July 2024. Together they make
    // 30,000 drills in 30 hours, a pace of 1,000 an hour.
    for (int i = 0; i < 3; ++i) {
        const LocalDateTime day = LocalDateTime::fromFields(2024, 5 + i, 1, 9, 0);
        kits.append(
            Project(DrillType::Square,
                    FullOrPartialDrillType::Full,
                    ProjectStatusTypes::CompletedKept,
                    {.documentID = u"done%1"_s.arg(i),
                     .numberOfDrills = 10000,
                     .dateFinished = day + 24h * 30,
                     .workLogRecords = QList{WorkLogRecord(u"d%1"_s.arg(i), day, day + 10h)}}));
    }
    const LocalDateTime begun = LocalDateTime::fromFields(2025, 3, 1, 9, 0);
    // 8,000 drills at 1,000 an hour give the 8 h of the headline. That is the whole kit: the 3 h
    // 20 min already logged are not taken off.
    const Project sunset =
        kit(u"sunset"_s, u"Sunset"_s, {WorkLogRecord(u"aaaaaaaaaa"_s, begun, begun + 3h + 20min)})
            .copyWith({.numberOfDrills = 8000});
    kits.append(sunset);
    // The finished kits have to be in the repository, since the pane itself is handed only the
    // current one.
    m_repository.setKits(kits);

    // The layout is made here and not by makePane(), because a second pane joins the same column
    // further down.
    auto *column = new QVBoxLayout(&m_window);
    TimeLogPaneServices services{&m_repository, &m_timer, &m_clock, &m_analytics};
    services.flags = &flags;
    auto *pane = new DesktopTimeLogPane(services, sunset);
    column->addWidget(pane);
    m_window.show();
    settle();
    ASSERT_TRUE(pane->estimate()->isVisibleTo(pane));
    EXPECT_EQ(child<QLabel>(*pane->estimate(), u"estimateHeadline"_s)->text(),
              u"≈ 8 h at your pace"_s);

    auto *without =
        new DesktopTimeLogPane({&m_repository, &m_timer, &m_clock, &m_analytics}, sunset);
    column->addWidget(without);
    settle();
    EXPECT_FALSE(without->estimate()->isVisibleTo(without));
}

TEST_F(TimeLogPaneTest, ADayOfEightHoursScalesByThree)
{
    const LocalDateTime start = LocalDateTime::fromFields(2025, 3, 5, 1, 0);
    // Three days running, ending today: 7:59:59 on 5 March, three hours with a work time of 2 h 45
    // min given on the 4th, and 40 seconds on the 3rd.
    const QList<WorkLogRecord> log{
        WorkLogRecord(u"aaaaaaaaaa"_s, start, start + 7h + 59min + 59s),
        WorkLogRecord(
            u"bbbbbbbbbb"_s, start - 24h, start - 24h + 3h, std::optional<Duration>(2h + 45min)),
        WorkLogRecord(u"cccccccccc"_s, start - 48h, start - 48h + 40s)};
    m_repository.setKits({kit(u"sunset"_s, u"Sunset"_s, log)});
    auto *pane = makePane(kit(u"sunset"_s, u"Sunset"_s, log));
    settle();

    // The longest day is just under eight hours, so the lines step by three hours up to 9 h.
    EXPECT_EQ(pane->chart()->scaleLabels(), (QStringList{u"3h"_s, u"6h"_s, u"9h"_s}));
    // The seven bars end with today at index 6, so index 4 is 3 March.
    const QRect today = pane->chart()->barArea(6);
    // The odd 59 seconds are cut and not rounded up to eight hours.
    EXPECT_EQ(pane->chart()->toolTipAt(today.center()), u"7 Hours 59 Minutes"_s);
    // A day of 40 seconds has no full minute, so its tooltip reads 0, though the session is in the
    // log.
    EXPECT_EQ(pane->chart()->toolTipAt(pane->chart()->barArea(4).center()), u"0"_s);
    EXPECT_FALSE(child<QLabel>(*pane, u"noTimeLogged"_s)->isVisibleTo(pane));
    // The model has rows for the day headings besides the three sessions.
    EXPECT_GT(pane->model()->rowCount(), 3);

    for (const QString &language : {u"en"_s, u"de"_s}) {
        m_locale.setLocale(language);
        settle();
        writeScreenshot(m_window, u"time_log_pane"_s, language);
    }
    m_locale.setLocale(u"en"_s);
}

// Two sessions on 5 March and one on 4 March: two headings and three lines.
QList<WorkLogRecord> threeSessions()
{
    // 9:00 to 10:00 and 11:00 to 12:00 today, and 9:00 to 10:00 the day before. None of them
    // overlap, and they have ended by the fixture's 14:37.
    const LocalDateTime start = LocalDateTime::fromFields(2025, 3, 5, 9, 0);
    return {WorkLogRecord(u"aaaaaaaaaa"_s, start, start + 1h),
            WorkLogRecord(u"bbbbbbbbbb"_s, start + 2h, start + 3h),
            WorkLogRecord(u"cccccccccc"_s, start - 24h, start - 23h)};
}

// The rows of the model's session lines, in order.
QList<int> sessionRows(const TimeLogModel &model)
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        // recordAt() gives null for a heading, which is how headings are told from session lines.
        if (model.recordAt(model.index(row)))
            rows.append(row);
    }
    return rows;
}

// The pencil and the bin take a click through the list's own mouse handling, as in the window
// (where the view never marks the clicked line as under the pointer); a click elsewhere on
// the line, on a heading, or a press that slides off a button does nothing.
TEST_F(TimeLogPaneTest, TheLineButtonsEditAndDeleteOnARealClick)
{
    m_repository.setKits({kit(u"sunset"_s, u"Sunset"_s, threeSessions())});
    auto *pane = makePane(kit(u"sunset"_s, u"Sunset"_s, threeSessions()));
    QWidget *viewport = pane->list()->viewport();
    const QList<int> sessions = sessionRows(*pane->model());
    ASSERT_EQ(sessions.size(), 3);
    // Takes the second session line by its row in the model and reads the record id from there, so
    // the test does not depend on how the model orders a day's sessions.
    const QModelIndex second = pane->model()->index(sessions[1]);
    ASSERT_EQ(pane->model()->recordAt(pane->model()->index(0)), nullptr);
    const QString recordId = pane->model()->recordAt(second)->recordId();
    const QRect line = pane->list()->visualRect(second);
    // The delegate's own geometry gives the buttons' places, so the clicks follow if the layout of
    // a line changes.
    const QPoint pencil = TimeLogDelegate::editRect(line).center();
    const QPoint bin = TimeLogDelegate::deleteRect(line).center();

    // Four actions that must do nothing, checked together below: a click on the line's body, one
    // on the heading where a pencil would be, a press on the pencil released on the body, and a
    // right click on the bin.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(line.left() + 40, line.center().y()));
    QTest::mouseClick(
        viewport,
        Qt::LeftButton,
        {},
        TimeLogDelegate::editRect(pane->list()->visualRect(pane->model()->index(0))).center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, pencil);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(line.left() + 40, line.center().y()));
    QTest::mouseClick(viewport, Qt::RightButton, {}, bin);
    settle();
    // No dialog has opened and nothing was written, so none of the four was taken for an edit or a
    // delete.
    EXPECT_EQ(m_layer->top(), nullptr);
    EXPECT_TRUE(m_repository.writes().isEmpty());

    QTest::mouseClick(viewport, Qt::LeftButton, {}, pencil);
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    EXPECT_EQ(child<QLabel>(*m_layer->top(), u"hoursDialogTitle"_s)->text(), u"Edit Time Entry"_s);
    // Confirmed without a change, which still writes: one "modify" with the id of the clicked
    // record.
    QTest::mouseClick(child<QPushButton>(*m_layer->top(), u"hoursConfirm"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_layer->top(), nullptr);
    using Write = FakeWorkLogRepository::Write;
    EXPECT_EQ(m_repository.writes(), (QList<Write>{{u"modify"_s, u"sunset"_s, recordId}}));

    // The edit left the times as they were, so the line has not moved and the point worked out
    // earlier still hits its bin.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, bin);
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    // The delete is written only after this question has been answered with yes.
    QTest::mouseClick(child<QPushButton>(*m_layer->top(), u"questionYes"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_repository.writes().size(), 2);
    EXPECT_EQ(m_repository.writes().value(1), (Write{u"remove"_s, u"sunset"_s, recordId}));
    // Two of the three sessions are left in the repository.
    EXPECT_EQ(m_repository.workLogOf(u"sunset"_s).size(), 2);
    // Other events may have been recorded as well, so this asks only that the edit and the delete
    // are among them.
    EXPECT_THAT(m_events.names,
                testing::IsSupersetOf({u"time_track_edit_log"_s, u"time_track_delete_log"_s}));
}

// Tab reaches the sessions; the arrows step over the headings, the current line shows its
// mark and buttons, Enter edits it and Delete asks before deleting it.
TEST_F(TimeLogPaneTest, SessionsAreReachedAndActedOnByKeyboard)
{
    m_repository.setKits({kit(u"sunset"_s, u"Sunset"_s, threeSessions())});
    auto *pane = makePane(kit(u"sunset"_s, u"Sunset"_s, threeSessions()));
    // Keyboard focus goes to the active window only, so without this hasFocus() would stay false.
    QApplication::setActiveWindow(&m_window);
    TimeLogList *list = pane->list();
    child<QPushButton>(*pane, u"addPastTime"_s)->setFocus(Qt::TabFocusReason);
    // Tabs on from the button until the list has the focus. The limit of ten makes a broken tab
    // order fail at the check below and not loop for ever.
    for (int i = 0; i < 10 && !list->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(list->showsFocusMark());
    const QList<int> sessions = sessionRows(*pane->model());
    ASSERT_EQ(sessions.size(), 3);
    // Row 0 is a heading, so the list starts on the first session line.
    EXPECT_EQ(list->currentIndex().row(), sessions[0]);

    // one of the steps passes over the second day's heading; the ends stay put
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), sessions[1]);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), sessions[2]);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), sessions[2]);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), sessions[0]);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), sessions[0]);
    // End goes to the last session and Up back to the second, over whatever heading lies between.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), sessions[1]);
    writeScreenshot(m_window, u"time_log_keyboard"_s, u"en"_s);
    // Remembered now to show later that the dialogs in between left the current line where it was.
    const QString recordId = pane->model()->recordAt(list->currentIndex())->recordId();

    QTest::keyClick(list, Qt::Key_Return);
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    EXPECT_EQ(child<QLabel>(*m_layer->top(), u"hoursDialogTitle"_s)->text(), u"Edit Time Entry"_s);
    // Leaves the edit without saving; the check for no writes further down covers this as well as
    // the refused delete.
    QTest::mouseClick(child<QPushButton>(*m_layer->top(), u"hoursCancel"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(m_layer->top(), nullptr);

    // The dialog had the focus, so the list gets it back before the next key.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Delete);
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    QTest::mouseClick(child<QPushButton>(*m_layer->top(), u"questionNo"_s), Qt::LeftButton);
    settle();
    // Neither the cancelled edit nor the delete answered with no has written anything.
    EXPECT_TRUE(m_repository.writes().isEmpty());

    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Delete);
    settle();
    ASSERT_NE(m_layer->top(), nullptr);
    QTest::mouseClick(child<QPushButton>(*m_layer->top(), u"questionYes"_s), Qt::LeftButton);
    settle();
    using Write = FakeWorkLogRepository::Write;
    EXPECT_EQ(m_repository.writes(), (QList<Write>{{u"remove"_s, u"sunset"_s, recordId}}));
}

// Lets the repository refuse the write and looks for the message that the user gets.
TEST_F(TimeLogPaneTest, AFailedWriteSaysTheEntryWasNotSaved)
{
    auto *pane = makePane(kit(u"sunset"_s, u"Sunset"_s));
    m_repository.setFailWrites(true);
    pane->bloc().addRecord(u"sunset"_s, WorkLogRecord(u"aaaaaaaaaa"_s, at1437() - 1h, at1437()));
    settle();
    // The snack bar's host is searched for under the window after the failure; null means that no
    // message was put up.
    const auto *host = m_window.findChild<SnackBarHost *>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->label()->text(), u"The time entry couldn't be saved."_s);
}

// Opens the hours dialog over the shown window. The pattern is the same throughout: start the
// dialog's task, settle, work on the dialog through its widgets, close it, then run the task to
// its end.
class HoursDialogTest : public TimeDisplaysTest
{
protected:
    // The window has to be shown and active before a dialog opens, since the tests type into its
    // boxes and move the focus between them.
    HoursDialogTest()
    {
        m_window.show();
        QApplication::setActiveWindow(&m_window);
    }

    // Formats a time the way the English twelve-hour format does, so the expected text matches the
    // boxes down to the kind of space used.
    static QString clock(const LocalDateTime &at)
    {
        return TimeEntryFormat::of(u"en"_s, false).clock(at);
    }

    // The dialog on top of the layer, or null when none is open. button() and editor() dereference
    // it, so they need an open one.
    QWidget *dialog() const { return m_layer->top(); }

    QPushButton *button(const QString &name) const { return child<QPushButton>(*dialog(), name); }

    // Edits an entry of two hours that ended an hour ago, its breaks section opened.
    QCoro::Task<> editWithBreaks(std::optional<QString> message = std::nullopt)
    {
        HoursDialogOptions options;
        options.title = u"Edit Time Entry"_s;
        options.message = std::move(message);
        options.clock = &m_clock;
        // The entry runs from 11:37 to 13:37.
        options.initial = TimeEntryDraft(at1437() - 3h, at1437() - 1h);
        auto shown = showDesktopHoursDialog(&m_window, std::move(options));
        settle();
        QTest::mouseClick(button(u"addBreak"_s), Qt::LeftButton);
        settle();
        // The task ends when the dialog closes, so the caller closes it and then runs the task to
        // its end.
        return shown;
    }

    TimeEntryEditor *editor() const
    {
        return child<TimeEntryEditor>(*dialog(), u"timeEntryEditor"_s);
    }
};

// Walks a new entry through its default, an end in the future, a time that cannot be read and a
// valid end that is saved.
TEST_F(HoursDialogTest, ANewEntryIsTheHourEndingNow)
{
    std::optional<TimeEntryDraft> saved;
    HoursDialogOptions options;
    options.title = u"Add Past Time"_s;
    options.clock = &m_clock;
    // The save callback writes to saved, which stays empty for as long as the dialog refuses to
    // confirm.
    options.save = [&saved](const TimeEntryDraft &draft) { saved = draft; };
    auto shown = showDesktopHoursDialog(&m_window, options);
    settle();
    ASSERT_NE(dialog(), nullptr);
    // From 13:37 to 14:37 by the fake clock. The end is now, so the badge for it is shown too.
    EXPECT_EQ(editor()->draft(), TimeEntryDraft(at1437() - 1h, at1437()));
    EXPECT_EQ(editor()->startBox()->text(), clock(at1437() - 1h));
    EXPECT_EQ(editor()->endBox()->text(), clock(at1437()));
    EXPECT_TRUE(child<QLabel>(*dialog(), u"nowBadge"_s)->isVisibleTo(dialog()));
    EXPECT_EQ(button(u"hoursConfirm"_s)->text(), u"Add"_s);
    const auto chips = dialog()->findChildren<QPushButton *>(u"lengthChip"_s);
    // Four preset lengths, and the second one is checked because the entry is an hour long.
    ASSERT_EQ(chips.size(), 4);
    EXPECT_TRUE(chips[1]->isChecked());
    writeScreenshot(m_window, u"hours_dialog_add"_s, u"en"_s);

    // an end past now cannot be saved, by click or by keys
    editor()->endBox()->setFocus();
    editor()->endBox()->setText(u"3:30 PM"_s);
    QTest::keyClick(editor()->endBox(), Qt::Key_Return);
    EXPECT_FALSE(button(u"hoursConfirm"_s)->isEnabled());
    EXPECT_EQ(child<QLabel>(*dialog(), u"entryStatus"_s)->text(),
              u"This would end in the future"_s);
    // Ctrl+Return confirms the dialog. With an end in the future it must not, so the dialog is
    // still there.
    QTest::keyClick(editor()->endBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_NE(dialog(), nullptr);

    // an unreadable time puts the shown one back when the box is left
    editor()->startBox()->setFocus();
    editor()->startBox()->setText(u"25:00"_s);
    button(u"hoursCancel"_s)->setFocus();
    EXPECT_EQ(editor()->startBox()->text(), clock(at1437() - 1h));

    editor()->endBox()->setFocus();
    editor()->endBox()->setText(u"2:30 PM"_s);
    QTest::keyClick(editor()->endBox(), Qt::Key_Return);
    // The plain Return above takes over the typed time; with 14:30 lying in the past, this one now
    // saves and closes.
    QTest::keyClick(editor()->endBox(), Qt::Key_Return, Qt::ControlModifier);
    // Waits for the dialog's task. It comes to an end because the dialog has closed, so saved can
    // be read after it.
    runTask(std::move(shown));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->end(), LocalDateTime::fromFields(2025, 3, 5, 14, 30));
}

TEST_F(HoursDialogTest, AnEntryOverATimerSessionIsWarnedAbout)
{
    // the timer ran 2:27 to 2:28 PM; the offered hour ends at 2:37 PM
    const QList<WorkLogRecord> log{WorkLogRecord(u"timer"_s, at1437() - 10min, at1437() - 9min)};
    // The warning does not keep the entry from being saved; the test shortens the entry and then
    // saves it.
    std::optional<TimeEntryDraft> saved;
    HoursDialogOptions options;
    options.title = u"Add Past Time"_s;
    options.clock = &m_clock;
    options.save = [&saved](const TimeEntryDraft &draft) { saved = draft; };
    // Returns the text to show, or nothing when the draft overlaps no session. The second check of
    // the warning shows that it is asked again after an edit.
    options.overlapWarning = [&log](const TimeEntryDraft &draft) -> std::optional<QString> {
        if (const auto other = overlappingSession(log, draft.start(), draft.end()))
            return currentLocalizations().timeEntryOverlaps(clock(other->timeStarted()),
                                                            clock(other->timeEnded()));
        return std::nullopt;
    };
    auto shown = showDesktopHoursDialog(&m_window, options);
    settle();
    ASSERT_NE(dialog(), nullptr);
    auto *warning = child<QLabel>(*dialog(), u"hoursOverlapWarning"_s);
    EXPECT_TRUE(warning->isVisibleTo(dialog()));
    // The expected text is put together from clock(), so the times in it have the same form as
    // those in the boxes.
    EXPECT_EQ(warning->text(),
              u"Overlaps your session of "_s + clock(at1437() - 10min) + u"–"_s
                  + clock(at1437() - 9min) + u". The shared time counts once."_s);
    writeScreenshot(m_window, u"hours_dialog_overlap"_s, u"en"_s);

    // moved before the timer session, the warning goes
    editor()->endBox()->setFocus();
    // The new end is 14:27, the very minute the timer session starts. Two spans that only touch
    // share no time, so the warning has to go.
    editor()->endBox()->setText(clock(at1437() - 10min));
    QTest::keyClick(editor()->endBox(), Qt::Key_Return);
    EXPECT_FALSE(warning->isVisibleTo(dialog()));
    QTest::keyClick(editor()->endBox(), Qt::Key_Return, Qt::ControlModifier);
    runTask(std::move(shown));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->end(), at1437() - 10min);
}

// Opens the day picker, checks its limits and moves the entry to another day.
TEST_F(HoursDialogTest, TheDayPickerOffersTheDaysFrom2015ToToday)
{
    HoursDialogOptions options;
    options.title = u"Add Past Time"_s;
    options.clock = &m_clock;
    auto shown = showDesktopHoursDialog(&m_window, options);
    settle();
    QTest::mouseClick(button(u"dayButton"_s), Qt::LeftButton);
    settle();
    auto *calendar = m_window.findChild<QCalendarWidget *>(u"dayPicker"_s);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2015, 1, 1));
    // Today by the fake clock and not by the machine's, so the limit stays the same whenever the
    // test runs.
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 3, 5));
    calendar->setSelectedDate(QDate(2025, 3, 3));
    // setSelectedDate() does not emit clicked(), so the signal a user's click would send is
    // emitted by hand.
    Q_EMIT calendar->clicked(QDate(2025, 3, 3));
    settle();
    // Only the day changes: the entry keeps its start at 13:37.
    EXPECT_EQ(editor()->draft().start(), LocalDateTime::fromFields(2025, 3, 3, 13, 37));
    // From 3 March there are later days up to today, so stepping forward is possible.
    EXPECT_TRUE(child<QToolButton>(*dialog(), u"nextDay"_s)->isEnabled());
    QTest::keyClick(dialog(), Qt::Key_Escape);
    runTask(std::move(shown));
}

// Checks the bar's arithmetic first, then a drag and a key press on the widget itself.
TEST_F(TimeDisplaysTest, TheBreaksBarSplitsTheTrackAndDrags)
{
    const LocalDateTime start = LocalDateTime::fromFields(2025, 3, 5, 9, 0);
    const TimeEntryDraft long45(start, start + 3h, 45min);
    // 45 of 180 minutes are a quarter, or 100 px of a 400-px track.
    EXPECT_DOUBLE_EQ(TimeEntryBreaksBar::breaksShare(long45) * 400, 100);
    EXPECT_TRUE(TimeEntryBreaksBar::labelsBreaks(long45, 400));
    // Five minutes of three hours are about 11 px here, too narrow for a label.
    EXPECT_FALSE(TimeEntryBreaksBar::labelsBreaks(TimeEntryDraft(start, start + 3h, 5min), 400));
    // An entry without any length must give 0 and not a division by zero.
    EXPECT_DOUBLE_EQ(TimeEntryBreaksBar::breaksShare(TimeEntryDraft(start, start)), 0);

    std::optional<TimeEntryDraft> changed;
    TimeEntryBreaksBar bar([&changed](const TimeEntryDraft &next) { changed = next; });
    bar.resize(444, TimeEntryBreaksBar::kHeight); // a 400-px track
    bar.setDraft(long45);
    const QPoint grab = bar.handleRect().center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, grab);
    // The move event carries the held left button, so the bar takes it for a drag and not for a
    // hover.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(grab + QPoint(34, 0)),
                     QPointF(bar.mapToGlobal(grab + QPoint(34, 0))),
                     Qt::NoButton,
                     Qt::LeftButton,
                     {});
    QApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, grab + QPoint(34, 0));
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->breaks(), 60min); // 34 px of 400 is 15.3 minutes, in 5-minute steps
    // The test never hands the changed draft back, yet the key counts on from 60 minutes, so the
    // bar keeps its own draft up to date.
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(changed->breaks(), 55min);
}

// A slide ticker the test steps by hand, a frame at a time.
class ManualTicker final : public FrameTicker
{
public:
    // Keeps the callback but calls nothing; frames come from frameAt() alone.
    void start(std::function<void(std::chrono::nanoseconds)> tick) override
    {
        m_tick = std::move(tick);
        m_active = true;
    }

    void stop() override { m_active = false; }

    bool isActive() const override { return m_active; }

    // elapsed counts from the start of the slide, not from the last frame: 16 ms followed by 1016
    // ms is a step of one second. A stopped ticker ignores the call, as one without frames would.
    void frameAt(std::chrono::nanoseconds elapsed)
    {
        if (m_active)
            m_tick(elapsed);
    }

private:
    std::function<void(std::chrono::nanoseconds)> m_tick;
    bool m_active = false;
};

// Presses and moves but leaves the button down, so a test can look at the state in the middle of a
// drag. The caller sends the release. Both points are in the widget's own coordinates.
void dragMouse(QWidget *widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(to),
                     QPointF(widget->mapToGlobal(to)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     {});
    QApplication::sendEvent(widget, &move);
}

// The editor's entry at 14:37 on a 450-px track: 13:00 to 15:30, 3 px a minute.
class TimelineTest : public TimeDisplaysTest
{
protected:
    TimelineTest()
    {
        auto ticker = std::make_unique<ManualTicker>();
        // The timeline takes over the ticker below, so this borrowed pointer is taken first and is
        // good only while the timeline lives.
        m_ticker = ticker.get();
        m_timeline = new TimeEntryTimeline(
            [this](const TimeEntryDraft &next) {
                // Records the change and hands the draft back, so the timeline shows what it has
                // just reported. The number of entries in m_changes is the number of changes
                // reported.
                m_changes.append(next);
                m_timeline->setDraft(next, m_format);
            },
            &m_clock,
            std::move(ticker),
            &m_window);
        // The track is the width without an inset on each side, which leaves 450 px for 150
        // minutes.
        m_timeline->setGeometry(
            0, 0, 450 + 2 * TimeEntryTimeline::kInset, TimeEntryTimeline::kHeight);
        m_timeline->setDraft(TimeEntryDraft(at1437() - 1h, at1437()), m_format);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
    }

    // The widget point over minute `minutes` after 13:00.
    QPoint atMinute(int minutes) const { return {TimeEntryTimeline::kInset + 3 * minutes, 40}; }

    // The last reported draft. It needs at least one change, since the draft set in the
    // constructor is not recorded.
    const TimeEntryDraft &draft() const { return m_changes.last(); }

    TimeEntryFormat m_format = TimeEntryFormat::of(u"en"_s, false);
    ManualTicker *m_ticker = nullptr;
    TimeEntryTimeline *m_timeline = nullptr;
    QList<TimeEntryDraft> m_changes;
};

TEST_F(TimelineTest, TheAxisLabelsItsTicksAndStripesTheFuture)
{
    EXPECT_EQ(m_timeline->window(),
              TimelineWindow(at1437() - 97min, at1437() + 53min, 30)); // 13:00 to 15:30
    // twelve-hour clocks label whole hours only
    const QStringList english = m_timeline->tickLabels();
    // One label each for 13:00, 14:00 and 15:00. The checks look at the start and the end of the
    // first, so the kind of space between them does not matter.
    ASSERT_EQ(english.size(), 3);
    EXPECT_TRUE(english.front().startsWith(u"1"_s) && english.front().endsWith(u"PM"_s))
        << english.front().toStdString();
    EXPECT_FALSE(english.front().contains(u':'));
    EXPECT_TRUE(m_timeline->showsNowLabel());

    // The same entry in German has a 24-hour clock, and there the half hours are labelled too.
    m_timeline->setDraft(TimeEntryDraft(at1437() - 1h, at1437()),
                         TimeEntryFormat::of(u"de"_s, false));
    EXPECT_EQ(
        m_timeline->tickLabels(),
        (QStringList{u"13:00"_s, u"13:30"_s, u"14:00"_s, u"14:30"_s, u"15:00"_s, u"15:30"_s}));
    writeScreenshot(*m_timeline, u"time_entry_timeline"_s, u"de"_s);

    // past midnight a line and the day stand on the track
    const LocalDateTime late = LocalDateTime::fromFields(2025, 3, 4, 22, 0);
    // From 22:00 to 2:00 crosses one midnight. It ends long before 14:37, so now lies outside the
    // window and has no label.
    m_timeline->setDraft(TimeEntryDraft(late, late + 4h), m_format);
    EXPECT_EQ(m_timeline->window().midnights().size(), 1);
    EXPECT_FALSE(m_timeline->showsNowLabel());
    writeScreenshot(*m_timeline, u"time_entry_timeline_night"_s, u"en"_s);
}

TEST_F(TimelineTest, DragsStopAtNowAndKeepTheSessionsLength)
{
    // the end's handle pulled far right stops at now: the last 5-minute mark before it
    dragMouse(m_timeline, atMinute(97), {m_timeline->width() - 2, 40});
    // 14:35, the last 5-minute mark before 14:37.
    EXPECT_EQ(draft().end(), at1437() - 2min);
    // The pointer is past the track's right end, but the end has reached its limit, so the window
    // does not slide and the ticker stays idle.
    EXPECT_EQ(m_timeline->slideSpeed(), 0);
    EXPECT_FALSE(m_ticker->isActive());
    QTest::mouseRelease(m_timeline, Qt::LeftButton, {}, {m_timeline->width() - 2, 40});
    EXPECT_FALSE(m_timeline->dragged().has_value());

    const Duration length = draft().length();
    // Grabbed at 14:00, between the two handles, so the session moves as a whole. 36 px are 12
    // minutes: the start goes from 13:37 to 13:25 and the length of 58 minutes stays.
    dragMouse(m_timeline, atMinute(60), atMinute(48)); // 12 minutes earlier
    QTest::mouseRelease(m_timeline, Qt::LeftButton, {}, atMinute(48));
    EXPECT_EQ(draft().start(), at1437() - 1h - 12min);
    EXPECT_EQ(draft().length(), length);
}

TEST_F(TimelineTest, AStartPulledPastTheEdgeSlidesAtMostATenthOfASecondAFrame)
{
    // Grabs the start's handle at 13:37 and holds it at the widget's left border, which keeps the
    // window sliding until the release.
    dragMouse(m_timeline, atMinute(37), {0, 40}); // 22 px past the track's left end
    // a pull of 28 + 22 px, of the 56 for full speed: 125 px/s to the left
    EXPECT_DOUBLE_EQ(m_timeline->slideSpeed(), -125);
    ASSERT_TRUE(m_ticker->isActive());
    const LocalDateTime start = m_timeline->window().start();

    m_ticker->frameAt(16ms); // 150 min × 125 px/s × 0.016 s over 450 px
    EXPECT_EQ(m_timeline->window().start(), start - 40s);
    // The cap keeps a stalled frame from making the window jump: 0.1 s at this speed is 250 s of
    // the axis.
    m_ticker->frameAt(1016ms); // a frame of a whole second counts 0.1 s
    EXPECT_EQ(m_timeline->window().start(), start - 40s - 250s);
    // The window now starts 290 s before 13:00, at 12:55:10, and the start held at its edge snaps
    // to 12:55.
    EXPECT_EQ(draft().start(), LocalDateTime::fromFields(2025, 3, 5, 12, 55));

    QTest::mouseRelease(m_timeline, Qt::LeftButton, {}, {0, 40});
    EXPECT_FALSE(m_ticker->isActive());
    EXPECT_EQ(m_timeline->slideSpeed(), 0);
    // After the release the window is laid out anew around the draft, not left where the slide
    // stopped.
    EXPECT_EQ(m_timeline->window(), TimelineWindow::around(draft()));
}

// One widget holds two handles, so Tab first moves from the start to the end inside it, and the
// accessible name follows the handle.
TEST_F(TimelineTest, ArrowKeysNudgeTheFocusedHandle)
{
    m_timeline->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_timeline->focusedHandle(), TimelinePart::Start);
    EXPECT_EQ(m_timeline->accessibleName(), u"Started"_s);
    // Five minutes back from 13:37 is 13:32, which snaps to 13:30.
    QTest::keyClick(m_timeline, Qt::Key_Left); // 13:32, snapped
    EXPECT_EQ(draft().start(), LocalDateTime::fromFields(2025, 3, 5, 13, 30));

    QTest::keyClick(m_timeline, Qt::Key_Tab);
    EXPECT_EQ(m_timeline->focusedHandle(), TimelinePart::End);
    EXPECT_EQ(m_timeline->accessibleName(), u"Ended"_s);
    // In the same way the end goes from 14:37 to 14:32 and snaps to 14:30.
    QTest::keyClick(m_timeline, Qt::Key_Left);
    EXPECT_EQ(draft().end(), LocalDateTime::fromFields(2025, 3, 5, 14, 30));
    QTest::keyClick(m_timeline, Qt::Key_Right);
    QTest::keyClick(m_timeline, Qt::Key_Right); // would be 14:40: stops at now
    EXPECT_EQ(draft().end(), at1437());
    const qsizetype changes = m_changes.size();
    // The end already stands at now, so this key changes nothing and must not report a change
    // either.
    QTest::keyClick(m_timeline, Qt::Key_Right);
    EXPECT_EQ(m_changes.size(), changes);
}

// A picture of the dialog with a message, its own cancel label and an overlap warning together, in
// the longer German texts.
TEST_F(HoursDialogTest, GermanScreenshots)
{
    m_locale.setLocale(u"de"_s);
    HoursDialogOptions options;
    options.title = currentLocalizations().longSessionTitle();
    options.message = currentLocalizations().longSessionMessage(u"7h 00m"_s);
    options.cancelLabel = currentLocalizations().keepRunning();
    options.clock = &m_clock;
    // From 7:37 to 14:37, the seven hours named in the message.
    options.initial = TimeEntryDraft(at1437() - 7h, at1437());
    options.allowBreaks = false;
    options.onDiscard = [] {};
    // Returns a warning for any draft, so that it is in the picture whatever the entry is.
    options.overlapWarning = [](const TimeEntryDraft &) {
        return std::optional(currentLocalizations().timeEntryOverlaps(u"14:27"_s, u"14:28"_s));
    };
    auto shown = showDesktopHoursDialog(&m_window, options);
    settle();
    writeScreenshot(m_window, u"hours_dialog_long"_s, u"de"_s);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    runTask(std::move(shown));
    m_locale.setLocale(u"en"_s);
}

TEST_F(HoursDialogTest, BreaksCarryTheirLegendAndTheFutureWarnsInAmber)
{
    // The colour expected for the warning text, one for each theme.
    const struct
    {
        const char *name;
        bool dark;
        QRgb amber;
    } cases[] = {{"light", false, 0xFFB45309}, {"dark", true, 0xFFFFB74D}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The theme is set before the dialog opens, and each round opens a new dialog, so its
        // widgets are built with the colours under test.
        applyAppTheme(*qApp, c.dark);
        auto shown = editWithBreaks();
        const auto *breakText = child<QLabel>(*dialog(), u"breakLegendText"_s);
        const auto *workedText = child<QLabel>(*dialog(), u"workedLegendText"_s);
        ASSERT_NE(breakText, nullptr);
        ASSERT_NE(workedText, nullptr);
        EXPECT_TRUE(breakText->isVisibleTo(dialog()));
        EXPECT_EQ(breakText->text(), u"Break"_s);
        EXPECT_EQ(workedText->text(), u"Worked"_s);
        // the break's mark at the left under the bar, the worked one at the right
        const auto *bar = editor()->breaksBar();
        const QPoint breakAt = breakText->mapTo(dialog(), QPoint(0, 0));
        const QPoint workedAt = workedText->mapTo(dialog(), QPoint(0, 0));
        EXPECT_GT(breakAt.y(), bar->mapTo(dialog(), QPoint(0, 0)).y());
        EXPECT_LT(breakAt.x(), workedAt.x());
        // Both legend texts have to share one colour, whichever the theme gives them.
        const QColor muted = breakText->palette().color(QPalette::WindowText);
        EXPECT_EQ(workedText->palette().color(QPalette::WindowText), muted);

        editor()->endBox()->setFocus();
        // 15:30 is past the fake clock's 14:37, which brings up the warning.
        editor()->endBox()->setText(u"3:30 PM"_s);
        QTest::keyClick(editor()->endBox(), Qt::Key_Return);
        const auto *status = child<QLabel>(*dialog(), u"entryStatus"_s);
        EXPECT_EQ(status->text(), u"This would end in the future"_s);
        EXPECT_EQ(status->palette().color(QPalette::WindowText).rgba(), c.amber);
        // The file name does not tell the theme, so a second picture would overwrite the first.
        if (!c.dark)
            writeScreenshot(m_window, u"hours_dialog_breaks_future"_s, u"en"_s);
        QTest::keyClick(dialog(), Qt::Key_Escape);
        runTask(std::move(shown));
    }
    // The application object is shared by the tests of this process, so the light theme is put
    // back.
    applyAppTheme(*qApp, false);
}

TEST_F(HoursDialogTest, ScrollsWhenTheWindowIsLowerThanTheDialog)
{
    auto shown = editWithBreaks(u"A long message that takes a line or two above the editor."_s);
    // The height in the full 700-px window, to compare with the one in the low window below.
    const int tallHeight = dialog()->findChild<QWidget *>(u"desktopPageDialog"_s)->height();

    m_window.resize(900, 420);
    settle();
    auto *frame = dialog()->findChild<QWidget *>(u"desktopPageDialog"_s);
    auto *scroll = child<QAbstractScrollArea>(*dialog(), u"hoursDialogScroll"_s);
    ASSERT_NE(scroll, nullptr);
    EXPECT_LT(frame->height(), tallHeight);
    // The frame ends within the window's 420 px, so the dialog shrinks and is not cut off below.
    EXPECT_LE(frame->geometry().bottom(), 420);
    // the editor keeps its height and scrolls; the buttons stay in sight
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(editor()->height(), editor()->minimumSizeHint().height());
    const auto *confirm = button(u"hoursConfirm"_s);
    // Maps the confirm button into the frame's coordinates and asks for its whole rectangle, so a
    // half-hidden button fails too.
    EXPECT_TRUE(
        frame->rect().contains(QRect(confirm->mapTo(frame, QPoint(0, 0)), confirm->size())));
    QTest::keyClick(dialog(), Qt::Key_Escape);
    runTask(std::move(shown));
}

// Opens the breaks section for two short entries and checks the break that is offered: 12 minutes
// get 7, which leaves 5 worked, and 4 minutes get none.
TEST_F(HoursDialogTest, BreaksAreBoundedByTheEntry)
{
    const struct
    {
        Duration length;
        Duration breaks;
    } cases[] = {{12min, 7min}, {4min, Duration(0)}};

    for (const auto &c : cases) {
        HoursDialogOptions options;
        options.title = u"Edit Time Entry"_s;
        options.clock = &m_clock;
        // Both entries end at 12:37, two hours before now, so the badge for now must be hidden.
        options.initial = TimeEntryDraft(at1437() - 2h - c.length, at1437() - 2h);
        auto shown = showDesktopHoursDialog(&m_window, options);
        settle();
        // An entry that exists already is confirmed with Save, where a new one has Add.
        EXPECT_EQ(button(u"hoursConfirm"_s)->text(), u"Save"_s);
        EXPECT_FALSE(child<QLabel>(*dialog(), u"nowBadge"_s)->isVisibleTo(dialog()));
        QTest::mouseClick(button(u"addBreak"_s), Qt::LeftButton);
        EXPECT_EQ(editor()->draft().breaks(), c.breaks);
        // The section can be removed again even if the break it offers is zero.
        EXPECT_TRUE(child<QWidget>(*dialog(), u"removeBreaks"_s)->isVisibleTo(dialog()));
        if (c.breaks > Duration(0))
            writeScreenshot(m_window, u"hours_dialog_edit"_s, u"en"_s);
        QTest::keyClick(dialog(), Qt::Key_Escape);
        runTask(std::move(shown));
    }
}

} // namespace
} // namespace dazz::test
