#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "models/project.h"
#include "models/work_log_sections.h"
#include "services/analytics_manager.h"
#include "utils/state_holder.h"
#include "utils/subscription.h"

namespace dazz {

class Clock;
class ProjectsRepository;

// What the time log pane shows of one kit's work log.
struct TimeTrackingState
{
    LogsViewMode logsViewMode = LogsViewMode::Monthly;
    QList<TimeTrackingLogsSection> sections;
    WeeklyChartData chart;

    bool operator==(const TimeTrackingState &) const = default;
};

// The view model of one kit's work log: sections by day or month and the last seven days'
// chart, recomputed from the kit on every change of the user's kit lists, and the pane's
// work-log writes (started, not awaited; failures are logged and reported). Made by the time
// log pane per kit; UI thread only.
class TimeTrackingBloc final : public StateHolder<TimeTrackingState>
{
public:
    // The repository must outlive the bloc.
    TimeTrackingBloc(Project project,
                     ProjectsRepository &repository,
                     const Clock &clock,
                     AnalyticsManager &analytics = AnalyticsManager::instance());
    ~TimeTrackingBloc() override;

    LogsViewMode logsViewMode() const { return state().logsViewMode; }

    // The last copy of the kit; kept when the kit goes away.
    const Project &project() const { return m_project; }

    void toggleLogsViewMode();
    void addRecord(QString projectId, WorkLogRecord record);
    void modifyRecord(QString projectId,
                      QString recordId,
                      LocalDateTime timeStarted,
                      LocalDateTime timeEnded,
                      std::optional<Duration> activeDuration);
    // From the current kit.
    void removeRecord(QString recordId);

    // Called when one of the writes above fails (after it was logged), while the bloc lives.
    void setWriteFailed(std::function<void()> failed) { m_writeFailed = std::move(failed); }

    void close() override;

private:
    TimeTrackingState computed(LogsViewMode mode) const;
    QCoro::Task<> tellingFailure(QCoro::Task<> write);

    ProjectsRepository &m_repository;
    const Clock &m_clock;
    AnalyticsManager &m_analytics;
    Project m_project;
    Subscription m_projectSubscription;
    std::function<void()> m_writeFailed;
};

} // namespace dazz
