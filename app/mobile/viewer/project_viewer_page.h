#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "models/project.h"
#include "utils/subscription.h"
#include "widgets/theme_rebuild.h"

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class AnalyticsManager;
class Clock;
class Currency;
class FeatureFlagSource;
class LocaleService;
class PhotoImageCache;
class ProjectViewerController;
class ProjectsFlow;
class ProjectsRepository;
class RunningTimerCubit;
class UrlLauncher;
class ViewerHeader;
class ViewerTimerPanel;

// What the viewer is built from; everything outlives the page.
struct ProjectViewerServices
{
    ProjectsRepository *projects = nullptr;
    RunningTimerCubit *timer = nullptr;
    ProjectsFlow *flow = nullptr; // null: no edit button
    LocaleService *locale = nullptr;
    // The account's default currency now and at each change; empty: the device's.
    std::function<Subscription(std::function<void(const Currency &)>)> listenDefaultCurrency;
    UrlLauncher *urls = nullptr;              // null: the system's
    Clock *clock = nullptr;                   // null: the system's
    AnalyticsManager *analytics = nullptr;    // null: the app's
    PhotoImageCache *pictures = nullptr;      // null: the header shows no picture
    const FeatureFlagSource *flags = nullptr; // null: no estimate block
    // set when canvas sizes are on: the size row's buttons
    std::function<void(QWidget *from, const Project &kit)> showInDrills;
    // the details' first card, the kit's tags; null from it: none
    std::function<QWidget *(const Project &kit)> tagsRow;
    // The pages the quick actions and the time card push (routes "Progress Images",
    // "Project Colors", "Work Logs"); empty: a placeholder page.
    std::function<QWidget *(const Project &kit)> photosPage;
    std::function<QWidget *(const Project &kit)> colorsPage;
    std::function<QWidget *(const Project &kit)> workLogPage;
};

// The phone page of one stored kit: header picture, quick actions (timer, photos, colours),
// details, purchase, timeline, time tracking, notes and rating in one scroll, with a sticky
// header fading in past 200 px and a floating edit button. Follows the kit through its own
// viewer controller; a kit deleted elsewhere stays shown. UI thread.
class ProjectViewerPage final : public QWidget
{
    Q_OBJECT
public:
    ProjectViewerPage(ProjectViewerServices services, Project project, QWidget *parent = nullptr);
    ~ProjectViewerPage() override;

    const Project &project() const;

    QScrollArea *scrollArea() const { return m_scroll; }

    // The timer panel of the quick actions bar.
    ViewerTimerPanel *quickTimerPanel() const { return m_quickPanel; }

    ViewerHeader *header() const { return m_header; }

    // The sticky header's opacity now; 0 while it is not shown.
    double stickyHeaderOpacity() const;

    QWidget *stickyHeader() const { return m_sticky; }

    QToolButton *editButton() const { return m_edit; }

    QPushButton *photosChip() const { return m_photos; }

    QPushButton *colorsChip() const { return m_colors; }

    // The quick actions' and the time card's "Start Timer", those shown.
    QList<QPushButton *> startTimerButtons() const;

    // What both "Start Timer" controls do.
    void startTimer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render(const Project &kit);
    void renderTime();
    void scrolled(int offset);
    void push(const std::function<QWidget *(const Project &)> &page,
              const QString &title,
              const QString &routeName);
    void openLink(const QString &link);
    void askPastTime();
    void viewLog();
    QPushButton *startTimerButton(QWidget *parent);
    void placeOverlays();
    void leave();

    ProjectViewerServices m_services;
    std::unique_ptr<ProjectViewerController> m_controller;
    QScrollArea *m_scroll;
    ViewerHeader *m_header;
    ViewerTimerPanel *m_quickPanel = nullptr;
    QPushButton *m_quickStart = nullptr;
    QPushButton *m_photos;
    QPushButton *m_colors;
    QVBoxLayout *m_cards;
    QWidget *m_timeCard = nullptr;
    QPointer<QPushButton> m_timeStart;
    QWidget *m_sticky;
    QLabel *m_stickyTitle;
    QGraphicsOpacityEffect *m_stickyEffect;
    QToolButton *m_edit;
    ThemeRebuild m_themeRebuild;
    Subscription m_kit;
    Subscription m_timer;
    Subscription m_currency;
};

} // namespace dazz
