/*
 * Opens the statistics kits sheet above a bare page widget and checks its title, rows, clicks,
 * keys, theme colours and pictures. Each sheet test goes through open(), which starts the sheet's
 * task without awaiting it and then settles the event loop, so the sheet can be read from the top
 * of the overlay layer. What is picked comes back as text such as "open k2" in the recording flow,
 * while analytics land in the recording sink. Of the two kits, the first has a name, picture and
 * date and the second only an ID, so row 1 runs the fallbacks. The month and percent patterns are
 * checked without any window.
 */
#include "desktop/stats/stats_kits_list.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "desktop/stats/stats_locale_formats.h"
#include "desktop_test_support.h"
#include "fake_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "recording_sink.h"
#include "services/analytics_manager.h"
#include "services/projects_flow.h"
#include "stats_fixture.h"
#include "time_zone.h"
#include "utils/fire_and_forget.h"
#include "widget_helpers.h"
#include "widgets/image_source.h"

using namespace Qt::StringLiterals;

namespace dazz::test {
namespace {

class RecordingFlow final : public ProjectsFlow
{
public:
    bool canEdit() const override { return true; }

    // The bare co_return makes this a coroutine that finishes at once and records nothing, so a
    // call to it would leave no trace in calls.
    QCoro::Task<> createProject(QPointer<QObject>, bool, QString, std::optional<QString>) override
    {
        co_return;
    }

    void editProject(QObject *, const Project &project) override
    {
        // A kit without an ID is recorded as "edit " with nothing after the blank rather than
        // failing on the empty optional.
        calls.append(u"edit "_s + project.documentID().value_or(QString()));
    }

    void openProject(QObject *, const Project &project) override
    {
        calls.append(u"open "_s + project.documentID().value_or(QString()));
    }

    void onEditorFinished(QObject *, const ProjectEditorResult &) override {}

    QStringList calls;
};

// Hands out a red picture for one address once it has "loaded".
class OnePicture final : public ImageSource
{
public:
    std::optional<QPixmap> pixmap(const QString &url, QSize size, qreal ratio) override
    {
        // Noted before the loaded check, so refused requests are in the list too; the picture test
        // relies on that before it sets loaded.
        asked.append(url);
        if (!loaded || url != u"https://photos.example/k1.jpg"_s)
            return std::nullopt;
        // The pixmap holds device pixels and is then told its ratio, so it still draws at the
        // asked size: 52 px at ratio 2 gives 104 pixels across, drawn 52 wide.
        QPixmap picture(size * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::red);
        return picture;
    }

    bool loaded = false;
    QStringList asked;
};

class StatsKitsListTest : public ::testing::Test
{
protected:
    // The page is made before the layer, so the layer is the later sibling and stacks above it.
    // Both exist before show(), because a child added to a visible window stays hidden until it is
    // shown itself.
    StatsKitsListTest()
    {
        m_locale.initialize();
        m_locale.install();
        m_window.resize(1000, 800);
        m_page = new QWidget(&m_window);
        m_page->resize(1000, 800);
        m_layer = new OverlayLayer(&m_window);
        m_window.show();
        m_kits = {kit(ProjectStatusTypes::Started,
                      {.documentID = u"k1"_s,
                       .imageUrl = u"https://photos.example/k1.jpg"_s,
                       .projectName = u"Night owl"_s,
                       .dateStarted = at(2024, 2, 3)}),
                  kit(ProjectStatusTypes::OnHold, {.documentID = u"k2"_s})};
    }

    // count is handed over on its own and need not match the number of kits: the long-session
    // tests pass 5 with two kits. The call returns with the sheet still open.
    void open(StatsHintKind kind, int count, ImageSource *images = nullptr)
    {
        fireAndForget(showStatsKitsList(QPointer<QWidget>(m_page),
                                        count,
                                        kind,
                                        m_kits,
                                        &m_flow,
                                        m_analytics,
                                        m_locale.localizations(),
                                        images),
                      u"test"_s);
        settle();
    }

    // Follows top() without a null check, so a sheet must be open. Each sheet has its own list, so
    // fetch it again after every open().
    QListView *rows() const { return m_layer->top()->findChild<QListView *>(u"kitsListRows"_s); }

    // Declared first so that UTC is in force before any date is built, and lifted last. Members go
    // in reverse order, so the window and the sheet inside it are destroyed before the flow,
    // analytics and locale they were given.
    ScopedTimeZone m_zone{"UTC0"};
    LocaleService m_locale{[] { return std::optional<QString>(u"en"_s); }};
    RecordingSink m_sink;
    FakeClock m_clock;
    AnalyticsManager m_analytics{m_sink, m_clock};
    RecordingFlow m_flow;
    QWidget m_window;
    // Owned by m_window. A test may delete it early, since a destroyed child takes itself off its
    // parent's list.
    QWidget *m_page = nullptr;
    OverlayLayer *m_layer = nullptr;
    QList<Project> m_kits;
};

TEST(StatsLocaleFormatsTest, MonthYearAndPercentFollowEachLanguagesPattern)
{
    // These two spaces look like ordinary ones in source, so they are built from their code
    // points: German and Spanish put the first before the percent sign, French the narrow one.
    const QString noBreak(QChar(0x00A0));
    const QString narrowNoBreak(QChar(0x202F));

    const struct
    {
        const char *language;
        QString monthYear; // March 2025
        QString percent;   // 0.3
    } cases[] = {
        {"en", u"March 2025"_s, u"30%"_s},
        {"de", u"März 2025"_s, u"30"_s + noBreak + u"%"_s},
        {"es", u"marzo de 2025"_s, u"30"_s + noBreak + u"%"_s},
        {"fr", u"mars 2025"_s, u"30"_s + narrowNoBreak + u"%"_s},
        {"nl", u"maart 2025"_s, u"30%"_s},
        {"uk", u"березень 2025 р."_s, u"30%"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        const QLocale locale(QString::fromLatin1(c.language));
        EXPECT_EQ(statsMonthYear(locale, 2025, 3), c.monthYear);
        EXPECT_EQ(statsPercent(locale, 0.3), c.percent);
    }
    // whole percentages, halves away from zero
    EXPECT_EQ(statsPercent(QLocale(u"en"_s), 0.125), u"13%"_s);
    EXPECT_EQ(statsPercent(QLocale(u"en"_s), 1.0), u"100%"_s);
}

TEST_F(StatsKitsListTest, LongSessionTitleCountsSessionsAndListsEachKitOnce)
{
    open(StatsHintKind::LongSession, 5);
    ASSERT_NE(m_layer->top(), nullptr);
    EXPECT_EQ(m_layer->top()->name(), u"Stats Kits List"_s);
    EXPECT_EQ(child<QLabel>(*m_layer->top(), u"kitsListTitle"_s)->text(),
              u"5 sessions are longer than 12 hours"_s);
    // Two rows against the 5 in the title: the title counts sessions, the list counts kits. It is
    // an ASSERT because the lines below index both rows.
    ASSERT_EQ(rows()->model()->rowCount(), 2);
    EXPECT_EQ(rows()->model()->index(0, 0).data().toString(), u"Night owl"_s);
    EXPECT_EQ(rows()->model()->index(0, 0).data(StatsKitsModel::DetailsRole).toString(),
              u"Started, started February 2024"_s);
    // a blank name shows the status title, and no date says so
    EXPECT_EQ(rows()->model()->index(1, 0).data().toString(), u"On Hold"_s);
    EXPECT_EQ(rows()->model()->index(1, 0).data(StatsKitsModel::DetailsRole).toString(),
              u"On Hold, no dates at all"_s);
    ASSERT_EQ(m_sink.events.size(), 1);
    // Only the start is compared, which leaves the parameters after the kind open.
    EXPECT_TRUE(m_sink.events[0].startsWith(u"stats_hint_opened {\"kind\":\"long_session\""_s))
        << m_sink.events[0].toStdString();
}

TEST_F(StatsKitsListTest, AClickOpensALongSessionKitAndEnterEditsAMissingPrice)
{
    open(StatsHintKind::LongSession, 5);
    QListView *view = rows();
    // visualRect() answers in viewport coordinates, so the click must go to the viewport and not
    // to the view around it.
    const QRect second = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    settle();
    EXPECT_EQ(m_flow.calls, QStringList{u"open k2"_s});
    EXPECT_TRUE(m_layer->isEmpty());

    // The first sheet is gone, so view is fetched anew. The flow's list carries on, which is why
    // "open k2" still leads the last comparison.
    open(StatsHintKind::NoPrice, 2);
    view = rows();
    view->setFocus();
    // Return acts on the current row, so one is set before the key is sent.
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    EXPECT_EQ(m_flow.calls, (QStringList{u"open k2"_s, u"edit k1"_s}));
}

TEST_F(StatsKitsListTest, ClosingWithoutAChoiceOrAfterThePageWentOpensNothing)
{
    open(StatsHintKind::NoFinishDate, 2);
    child<QPushButton>(*m_layer->top(), u"kitsListClose"_s)->click();
    settle();
    EXPECT_TRUE(m_layer->isEmpty());

    open(StatsHintKind::NoFinishDate, 2);
    QListView *view = rows();
    // The sheet hangs in the layer under m_window and outlives the page; the QPointer handed to
    // the sheet's task turns null instead of dangling.
    delete m_page; // the statistics page went while the sheet was open
    m_page = nullptr;
    const QRect first = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    settle();
    // Covers both halves: neither the close button nor the late click may reach the flow.
    EXPECT_TRUE(m_flow.calls.isEmpty());
}

TEST_F(StatsKitsListTest, TheOpenSheetFollowsAThemeSwitch)
{
    // The theme belongs to the whole application. Starting from light makes the first pass a real
    // change, and the loop ends on light again.
    applyAppTheme(*qApp, false);
    open(StatsHintKind::LongSession, 5);
    auto *title = child<QLabel>(*m_layer->top(), u"kitsListTitle"_s);
    auto *explanation = child<QLabel>(*m_layer->top(), u"kitsListExplanation"_s);
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "to dark" : "back to light");
        applyAppTheme(*qApp, dark);
        settle();
        // Read anew on each pass, after the switch, so the labels are held against the colours now
        // in force.
        const ColorScheme &colors = appliedTheme().colors;
        EXPECT_EQ(title->palette().color(QPalette::WindowText), colors.onSurface);
        EXPECT_EQ(explanation->palette().color(QPalette::WindowText), colors.onSurfaceVariant);
    }
    m_layer->popAll();
    settle();
}

TEST_F(StatsKitsListTest, KitPicturesShowOnceLoadedAndTheEmptyPictureOtherwise)
{
    OnePicture images;
    open(StatsHintKind::LongSession, 5, &images);
    QListView *view = rows();
    const auto pictureCentre = [view](int row) {
        const QRect box = view->visualRect(view->model()->index(row, 0));
        // the 52-px square starts 20 px in and stands in the row's middle
        return QPoint(box.left() + 20 + 26, box.center().y());
    };
    // The grabbed image is in device pixels while points are logical, hence the factor: at ratio
    // 1.5 the point (46, 30) reads pixel (69, 45).
    const auto colourAt = [view](QPoint point) {
        return view->viewport()->grab().toImage().pixelColor(point * view->devicePixelRatioF());
    };
    // The sample lies 20 px up and left of the centre. Half the square is 26 px, so it is still 6
    // px inside the edge.
    EXPECT_NE(colourAt(pictureCentre(0) + QPoint(-20, -20)), QColor(Qt::red));
    EXPECT_TRUE(images.asked.contains(u"https://photos.example/k1.jpg"_s));

    // Setting the flag notifies nobody, so ready() is emitted by hand with the address the row
    // asked for.
    images.loaded = true;
    Q_EMIT images.ready(u"https://photos.example/k1.jpg"_s);
    settle();
    EXPECT_EQ(colourAt(pictureCentre(0) + QPoint(-20, -20)), QColor(Qt::red));
    // the second kit has no picture: the empty one, and nothing asked for it
    EXPECT_NE(colourAt(pictureCentre(1) + QPoint(-20, -20)), QColor(Qt::red));
    EXPECT_EQ(images.asked.filter(u"k2"_s).size(), 0);
}

} // namespace
} // namespace dazz::test
