/*
 * Turns one kit's work log into the state of a time log pane and starts the writes that change it.
 * The writes do not touch the state themselves: the repository's subscription refreshes the kept
 * kit and recomputes. Each write runs through a wrapper that tells the pane about a failure before
 * passing it on to the detached task.
 */
#include "blocs/time_tracking_bloc.h"

#include "repos/projects_repository.h"
#include "utils/clock.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;

namespace dazz {

TimeTrackingBloc::TimeTrackingBloc(Project project,
                                   ProjectsRepository &repository,
                                   const Clock &clock,
                                   AnalyticsManager &analytics)
    : StateHolder(TimeTrackingState{})
    , m_repository(repository)
    , m_clock(clock)
    , m_analytics(analytics)
    , m_project(std::move(project))
{
    // The base starts with a state that has no sections, so this fills it from the given kit
    // before the subscription is made.
    emit(computed(LogsViewMode::Monthly));
    // every change of either list recomputes: cheap, and a kit moved between lists is seen
    m_projectSubscription = m_repository.listenToProject(m_project.documentID().value_or(QString()),
                                                         [this](const std::optional<Project> &kit) {
                                                             // Without a kit the last copy is used again; the
                                                             // current view mode is kept either way.
                                                             if (kit)
                                                                 m_project = *kit;
                                                             emit(computed(logsViewMode()));
                                                         });
}

TimeTrackingBloc::~TimeTrackingBloc() = default;

TimeTrackingState TimeTrackingBloc::computed(LogsViewMode mode) const
{
    // Read once, so the year of the daily sections and the chart's days come from the same moment,
    // even around midnight on 31 December.
    const LocalDateTime now = LocalDateTime::now(m_clock);
    const QList<WorkLogRecord> &workLog = m_project.workLogRecords();
    return TimeTrackingState{mode,
                             mode == LogsViewMode::Daily ? sectionsForDailyView(workLog, now.year())
                                                         : sectionsForMonthlyView(workLog),
                             weeklyChartData(workLog, now)};
}

void TimeTrackingBloc::toggleLogsViewMode()
{
    // A closed bloc neither reports the switch to analytics nor emits.
    if (isClosed())
        return;
    const bool toMonthly = logsViewMode() == LogsViewMode::Daily;
    m_analytics.timeTrackSwitchMode(toMonthly ? u"Monthly View"_s : u"Daily View"_s);
    emit(computed(toMonthly ? LogsViewMode::Monthly : LogsViewMode::Daily));
}

QCoro::Task<> TimeTrackingBloc::tellingFailure(QCoro::Task<> write)
{
    // Taken before the wait because the bloc may be destroyed while the write runs; m_writeFailed
    // is then left untouched.
    const OwnerGuard alive(lifeToken());
    try {
        co_await std::move(write);
    } catch (const Error &) {
        if (alive && m_writeFailed)
            m_writeFailed();
        throw; // logged and reported by fireAndForget
    }
}

void TimeTrackingBloc::addRecord(QString projectId, WorkLogRecord record)
{
    fireAndForget(tellingFailure(
                      m_repository.addProjectWorkInterval(std::move(projectId), std::move(record))),
                  u"add work-log record"_s);
}

void TimeTrackingBloc::modifyRecord(QString projectId,
                                    QString recordId,
                                    LocalDateTime timeStarted,
                                    LocalDateTime timeEnded,
                                    std::optional<Duration> activeDuration)
{
    fireAndForget(
        tellingFailure(m_repository.modifyProjectWorkInterval(
            std::move(projectId), std::move(recordId), timeStarted, timeEnded, activeDuration)),
        u"modify work-log record"_s);
}

void TimeTrackingBloc::removeRecord(QString recordId)
{
    // The kit id comes from the kept copy, whereas adding and modifying use the id the caller
    // passes.
    fireAndForget(tellingFailure(m_repository.removeProjectWorkInterval(
                      m_project.documentID().value_or(QString()), std::move(recordId))),
                  u"remove work-log record"_s);
}

void TimeTrackingBloc::close()
{
    StateHolder::close();
    m_projectSubscription.cancel();
}

} // namespace dazz
