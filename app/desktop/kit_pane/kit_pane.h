#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "desktop/kit_pane/kit_pane_model.h"
#include "models/project.h"
#include "utils/subscription.h"

class QScrollArea;

namespace dazz {

class AnalyticsManager;
class AppLocalizations;
class Clock;
class ColorCodesService;
class Currency;
class InspectorHero;
class InspectorOverview;
class InspectorSessionsCard;
class InspectorTabStrip;
class LocaleService;
class FeatureFlags;
class PersonTagsScope;
class PhotoImageCache;
class ProjectViewerController;
class PhotoImageCache;
class ProjectsFlow;
class ProjectsRepository;
class RunningTimerCubit;
class TagsRepository;
class TimeEntryDraft;
class UrlLauncher;
class UserScope;

// What an inspector is built from; everything outlives it.
struct DesktopInspectorServices
{
    ProjectsRepository *projects = nullptr;
    RunningTimerCubit *timer = nullptr;
    ProjectsFlow *flow = nullptr;
    LocaleService *locale = nullptr;
    // Clears the selection.
    std::function<void()> close;
    // The account's default currency now and at each change (AccountPreferences).
    std::function<Subscription(std::function<void(const Currency &)>)> listenDefaultCurrency;
    const ColorCodesService *colors = nullptr; // null: unknown fills
    UrlLauncher *urls = nullptr;               // null: the system's
    Clock *clock = nullptr;                    // null: the system's
    AnalyticsManager *analytics = nullptr;     // null: the app's
    PhotoImageCache *pictures = nullptr;       // null: the header shows no picture
    InspectorPanes panes = defaultInspectorPanes();
    // set when canvas sizes can be shown: the size row's drills button
    std::function<void(QWidget *from, const Project &kit)> showInDrills;
    // the flags the drills button follows while the inspector shows (null: always on)
    FeatureFlags *flags = nullptr;
    // both set: the details start with the kit's tags row while tags are on
    TagsRepository *tags = nullptr;
    PersonTagsScope *personTags = nullptr;
};

// The signed-in user's objects for the inspector: the kits, the timer, the flow, the account's
// currency, and the selection's clear as the close action.
DesktopInspectorServices
inspectorServicesFrom(UserScope &scope, LocaleService &locale, const ColorCodesService *colors);

// What a kit page calls to fill its workspace beside the list: a new inspector for the kit,
// over the signed-in user's objects, closing through `close`.
using ProjectInspectorFactory =
    std::function<QWidget *(const Project &kit, std::function<void()> close, QWidget *parent)>;
// `scope`, `locale` and `colors` (may be null) must outlive every inspector it makes.
ProjectInspectorFactory
projectInspectorFactory(UserScope &scope, LocaleService &locale, const ColorCodesService *colors);

// The right-hand pane showing one kit: header, tab strip and the chosen tab in one scroll.
// It follows the kit live through its own viewer controller; a kit deleted meanwhile stays
// shown. Made for one kit by DesktopProjectInspectorHost. UI thread.
class DesktopProjectInspector final : public QWidget
{
    Q_OBJECT
public:
    DesktopProjectInspector(const DesktopInspectorServices &services,
                            Project project,
                            QWidget *parent = nullptr);
    ~DesktopProjectInspector() override;

    const Project &project() const;

    InspectorTab shownTab() const { return m_tab; }

    // Shows the tab and makes it the one the next inspector opens on.
    void showTab(InspectorTab tab);

    // Adds an entry of the add-time dialog to the kit's work log under a new 10-letter id.
    // Started, not awaited: a failed write is logged and reported.
    void addPastTime(const TimeEntryDraft &entry);

    // The tab chosen last in any inspector (overview at start; not stored between runs).
    static InspectorTab lastTab();
    static void setLastTab(InspectorTab tab);

    // Opens a shop link in the browser: "https://" goes before a link without an HTTP(S)
    // scheme; a refused or unopenable link shows a message quoting the link as stored.
    static void
    openLink(QWidget *from, UrlLauncher &urls, const AppLocalizations &l10n, const QString &link);

    QScrollArea *scrollArea() const { return m_scroll; }

    InspectorHero *hero() const { return m_hero; }

    InspectorTabStrip *tabStrip() const { return m_tabs; }

    InspectorOverview *overview() const { return m_overview; }

    // The shown pane other than the overview, or null.
    QWidget *pane() const { return m_pane; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render(const Project &project);
    void renderContent();
    void askPastTime();

    DesktopInspectorServices m_services;
    std::unique_ptr<ProjectViewerController> m_controller;
    InspectorTab m_tab;
    QList<InspectorTab> m_offered;
    QScrollArea *m_scroll;
    InspectorHero *m_hero;
    InspectorTabStrip *m_tabs;
    InspectorOverview *m_overview;
    InspectorSessionsCard *m_sessions;
    QPointer<QWidget> m_pane;
    std::optional<InspectorTab> m_paneTab;
    Subscription m_kit;
    Subscription m_currency;
};

// Holds the inspector of the selected kit: a new document id gets a new inspector (its own
// controller, scroll position and the last tab), the same id keeps the one shown. UI thread.
class DesktopProjectInspectorHost final : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopProjectInspectorHost(DesktopInspectorServices services,
                                         QWidget *parent = nullptr);
    ~DesktopProjectInspectorHost() override;

    // Shows the stored kit of that id; one not in the lists yet (just created) shows once it
    // arrives. None shows nothing.
    void showDocument(const std::optional<QString> &documentId);

    DesktopProjectInspector *inspector() const { return m_inspector; }

private:
    void build(const Project &project);

    DesktopInspectorServices m_services;
    QPointer<DesktopProjectInspector> m_inspector;
    QString m_documentId;
    Subscription m_waiting;
};

} // namespace dazz
