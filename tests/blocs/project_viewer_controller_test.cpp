/*
 * Checks the controller behind a single opened kit: it follows that kit through the repository's
 * published lists, and it adds work time while reporting the minutes to analytics. The fixture
 * supplies a fake clock, repository and event sink, and follow() gathers each name the controller
 * publishes. A test first puts the kit into the repository, then builds the controller with the
 * same kit, and then changes the repository or adds a record.
 */
#include "blocs/project_viewer_controller.h"

#include <gmock/gmock.h>

#include "fake_clock.h"
#include "run_task.h"
#include "time_tracking_fakes.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Shared by every viewedKit(), so two values with different names stand for one kit before and
// after an edit.
const QString kViewedKit = u"kit-1"_s;

LocalDateTime at(int hour, int minute, int second = 0)
{
    return LocalDateTime::fromFields(2025, 3, 5, hour, minute, second);
}

Project viewedKit(QString name, QList<WorkLogRecord> workLog = {})
{
    return Project(DrillType::Square,
                   FullOrPartialDrillType::Full,
                   ProjectStatusTypes::Started,
                   Project::Changes{.documentID = kViewedKit,
                                    .projectName = std::move(name),
                                    .workLogRecords = std::move(workLog)});
}

class ProjectViewerControllerTest : public testing::Test
{
protected:
    void follow(ProjectViewerController &controller)
    {
        m_seen = controller.syncedProject().listen(
            [this](const Project &p) { m_names.append(p.projectName().value_or(QString())); });
    }

    // Declaration order matters: m_analytics is built from references to m_events and m_clock, so
    // both must come before it.
    test::FakeClock m_clock;
    test::FakeWorkLogRepository m_repository;
    test::RecordingAnalyticsSink m_events;
    AnalyticsManager m_analytics{m_events, m_clock};
    Subscription m_seen;
    QStringList m_names;
};

} // namespace

TEST_F(ProjectViewerControllerTest, FollowsEditsAndKeepsTheLastKitWhenItIsDeleted)
{
    m_repository.setKits({viewedKit(u"Sunset"_s)});
    ProjectViewerController controller(m_repository, viewedKit(u"Sunset"_s), m_analytics);
    follow(controller);

    // another kit's change republishes the list; this kit did not change
    const Project other(DrillType::Round,
                        FullOrPartialDrillType::Full,
                        ProjectStatusTypes::Started,
                        {.documentID = u"other"_s});
    m_repository.setKits({viewedKit(u"Sunset"_s), other});
    m_repository.setKits({viewedKit(u"Sunrise"_s)});
    // An empty list means the viewed kit was deleted. The controller keeps the last version it saw
    // and publishes nothing for it, hence two names and not three.
    m_repository.setKits({});
    EXPECT_THAT(m_names, ElementsAre(u"Sunset"_s, u"Sunrise"_s));
    EXPECT_EQ(controller.project().projectName(), u"Sunrise"_s);

    // After dispose() a new list no longer reaches the controller. The second call at the end
    // shows that disposing twice does no harm.
    controller.dispose();
    m_repository.setKits({viewedKit(u"Later"_s)});
    EXPECT_EQ(controller.project().projectName(), u"Sunrise"_s);
    controller.dispose();
}

TEST_F(ProjectViewerControllerTest, AddedTimeReportsWholeMinutesCutOff)
{
    struct Case
    {
        const char *name;
        WorkLogRecord record;
        qint64 minutes;
    };

    // Seconds are dropped, not rounded: 9:00 to 10:29:59 gives 89 and 59 s gives 0. A duration
    // passed as the last argument wins over the span, so 45 min 30 s within two hours gives 45.
    const Case cases[] = {
        {"89 min 59 s", WorkLogRecord(u"a"_s, at(9, 0), at(10, 29, 59)), 89},
        {"with breaks", WorkLogRecord(u"b"_s, at(9, 0), at(11, 0), 45min + 30s), 45},
        {"under a minute", WorkLogRecord(u"c"_s, at(9, 0), at(9, 0, 59)), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectViewerController::wholeMinutesOf(c.record), c.minutes);
    }

    m_repository.setKits({viewedKit(u"Sunset"_s)});
    ProjectViewerController controller(m_repository, viewedKit(u"Sunset"_s), m_analytics);
    test::runTask(controller.addProjectWorkInterval(cases[0].record));
    EXPECT_THAT(m_events.names, ElementsAre(u"time_track_time_added"_s));
    ASSERT_EQ(m_events.last.size(), 1);
    EXPECT_EQ(m_events.last[0].first, u"minutes"_s);
    // The value is compared as a 64-bit integer, the type wholeMinutesOf is checked against above.
    EXPECT_EQ(m_events.last[0].second, AnalyticsValue(qint64(89)));
    EXPECT_THAT(controller.project().workLogRecords(), ElementsAre(cases[0].record));
}

TEST_F(ProjectViewerControllerTest, FailedWriteFailsTheCallAfterTheEvent)
{
    m_repository.setKits({viewedKit(u"Sunset"_s)});
    ProjectViewerController controller(m_repository, viewedKit(u"Sunset"_s), m_analytics);
    // Switched on only after the setup, so that the write of the new record is the one that fails.
    m_repository.setFailWrites(true);
    EXPECT_THROW(test::runTask(
                     controller.addProjectWorkInterval(WorkLogRecord(u"a"_s, at(9, 0), at(10, 0)))),
                 Error);
    // The event is recorded even though the write throws, so it counts attempts to add time and
    // not stored records. The kit itself stays without the record.
    EXPECT_THAT(m_events.names, ElementsAre(u"time_track_time_added"_s));
    EXPECT_TRUE(controller.project().workLogRecords().isEmpty());
}
