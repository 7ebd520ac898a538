#pragma once

#include <memory>

#include <QList>
#include <QWidget>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "utils/subscription.h"
#endif

class QPushButton;
class QScrollArea;

namespace dazz {

class AnalyticsManager;
class Clock;
class DesktopStatsOverview;
class DesktopToolbar;
class LocaleService;
class PersonTagsView;
class ProjectsFlow;
class StatsCollectionSection;
class StatsCubit;
class StatsMoneySection;
class StatsPeriodControl;
class StatsSectionTracker;
class StatsStashSection;
class StatsTimeSection;
struct DesktopPage;

// What the statistics page reads besides its state holder; everything outlives the page.
struct DesktopStatsPageServices
{
    LocaleService *locale = nullptr;
    const Clock *clock = nullptr;
    AnalyticsManager *analytics = nullptr;
    ProjectsFlow *flow = nullptr;   // null: hint lists open no kit
    PersonTagsView *tags = nullptr; // null: no tags list
};

// The "stats" tab: a toolbar with the period control and the amounts switch over one scrolling
// column of the overview row and the four sections. Renders every new state, language and
// theme in place. Owns its state holder and closes it when it goes. UI thread.
class DesktopStatsPage final : public QWidget
{
    Q_OBJECT
public:
    DesktopStatsPage(std::unique_ptr<StatsCubit> cubit,
                     DesktopStatsPageServices services,
                     QWidget *parent = nullptr);
    ~DesktopStatsPage() override;

    StatsCubit &cubit() const { return *m_cubit; }

    DesktopStatsOverview *overview() const { return m_overview; }

    const QList<StatsSectionTracker *> &trackers() const { return m_trackers; }

    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void scheduleRender();
    void openHint(int count, int kind);

    std::unique_ptr<StatsCubit> m_cubit;
    DesktopStatsPageServices m_services;
    DesktopToolbar *m_toolbar;
    StatsPeriodControl *m_period;
    QPushButton *m_amounts;
    QScrollArea *m_scroll;
    DesktopStatsOverview *m_overview;
    StatsStashSection *m_stash;
    StatsMoneySection *m_money;
    StatsTimeSection *m_time;
    StatsCollectionSection *m_collection;
    QList<StatsSectionTracker *> m_trackers;
    Subscription m_state;
    Subscription m_tagChanges;
    bool m_renderPending = false;
    bool m_rendering = false;
};

// The registry's entry of the "stats" tab.
DesktopPage desktopStatsPageEntry();

} // namespace dazz
