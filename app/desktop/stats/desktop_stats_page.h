#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "services/statistics/stats_recap.h"
#include "utils/subscription.h"
#endif

class QPushButton;
class QScrollArea;

namespace dazz {

class AnalyticsManager;
class Clock;
class DesktopRecapCard;
class DesktopStatsOverview;
class DesktopToolbar;
class LocaleService;
class PersonTagsView;
class ProjectsFlow;
class RecapCardController;
class RecapCoverFiles;
class RecapPlatform;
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
    // The recap's cover files, clipboard and save dialog, and its footer's web address;
    // null files: covers fail, null platform: the Qt one.
    std::shared_ptr<RecapCoverFiles> recapCovers;
    Clock *recapTimers = nullptr; // the cover deadlines; null: the system clock
    RecapPlatform *recapPlatform = nullptr;
    QString recapFooterAddress;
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

    // The recap of the statistics state's year, while the state has one.
    RecapCardController *recapController() const { return m_recap.get(); }

    DesktopRecapCard *recapCard() const { return m_recapCard; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void scheduleRender();
    void openHint(int count, int kind);
    // One controller per recap year: a new year retires the old one until the page goes.
    void followRecap(const std::optional<StatsRecap> &recap);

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
    std::unique_ptr<RecapPlatform> m_ownPlatform;
    std::unique_ptr<RecapCardController> m_recap;
    std::vector<std::unique_ptr<RecapCardController>> m_retiredRecaps;
    DesktopRecapCard *m_recapCard = nullptr;
    bool m_renderPending = false;
    bool m_rendering = false;
};

// The registry's entry of the "stats" tab.
DesktopPage desktopStatsPageEntry();

} // namespace dazz
