#pragma once

#include <memory>

#include <QWidget>

#include "models/project.h"
#include "utils/subscription.h"

class QLabel;
class QPushButton;

namespace dazz {

class AnalyticsManager;
class Clock;
class FeatureFlagSource;
class KitEstimateBlock;
class LiveLoggedTime;
class ProjectsRepository;
class RunningTimerCubit;
class SegmentedToggle;
class TimeLogList;
class TimeLogModel;
class TimeTrackingBloc;
class WeeklyHoursChart;

// What the time tab works with; everything outlives the pane.
struct TimeLogPaneServices
{
    ProjectsRepository *projects = nullptr;
    RunningTimerCubit *timer = nullptr;
    Clock *clock = nullptr;                   // null: the system's
    AnalyticsManager *analytics = nullptr;    // null: the app's
    const FeatureFlagSource *flags = nullptr; // null: no estimate block
};

// The inspector's time tab for one kit: its logged total, the daily or monthly sections of
// its work log with edit and delete, adding past time, and the last seven days. Owns the
// kit's TimeTrackingBloc; another kit gets another pane. A failed write says so. UI thread.
class DesktopTimeLogPane final : public QWidget
{
    Q_OBJECT
public:
    DesktopTimeLogPane(TimeLogPaneServices services,
                       const Project &project,
                       QWidget *parent = nullptr);
    ~DesktopTimeLogPane() override;

    WeeklyHoursChart *chart() const { return m_chart; }

    TimeLogList *list() const { return m_list; }

    TimeLogModel *model() const { return m_model; }

    QPushButton *addButton() const { return m_add; }

    KitEstimateBlock *estimate() const { return m_estimate; }

    TimeTrackingBloc &bloc() const { return *m_bloc; }

    // The actions of the list's buttons, also for tests.
    void addPastTime();
    void edit(const WorkLogRecord &record);
    void remove(const WorkLogRecord &record);

private:
    void render();

    TimeLogPaneServices m_services;
    QString m_projectId;
    std::unique_ptr<TimeTrackingBloc> m_bloc;
    LiveLoggedTime *m_total;
    QLabel *m_totalCaption;
    SegmentedToggle *m_modes;
    QPushButton *m_add;
    KitEstimateBlock *m_estimate;
    WeeklyHoursChart *m_chart;
    QLabel *m_empty;
    TimeLogModel *m_model;
    TimeLogList *m_list;
    Subscription m_state;
};

} // namespace dazz
