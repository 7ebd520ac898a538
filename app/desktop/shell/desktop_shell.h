#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "blocs/app_tabs_shell.h"
#include "desktop/shell/desktop_pages.h"
#include "utils/subscription.h"

class QStackedWidget;

namespace dazz {

class AnalyticsManager;
class Clock;
class ColorCodesService;
class ColorsTabBloc;
class DazzSharedPreferences;
class DeepLinksCubit;
class DesktopUpdateCubit;
class DesktopSidebar;
class FeatureFlags;
class LocaleService;
class StartUpActions;
class UserScope;

// What the shell reads besides the signed-in user's objects; everything outlives it.
struct DesktopShellServices
{
    AnalyticsManager *analytics = nullptr; // null: the app's
    DeepLinksCubit *deepLinks = nullptr;   // null: no links
    std::function<QString()> accountEmail; // the signed-in user's address, for the account entry
    StartUpActions *actions = nullptr;     // the sign-out, while no settings page exists
    DesktopUpdateCubit *updates = nullptr; // null: no restart-to-update entry
    Clock *clock = nullptr;                // null: the system's (the timer card)
    // The catalogues and the preferences the colours tab's state starts from; without either
    // the shell has no colours tab state.
    const ColorCodesService *colors = nullptr;
    DazzSharedPreferences *preferences = nullptr;
    DesktopPages pages;
};

// The smallest window the desktop works in: every page and dialog fits it, in every language.
inline constexpr QSize kDesktopMinimumWindowSize{1024, 700};

// The signed-in frame: the sidebar, a 1-px divider and the page of the selected tab. Every
// tab with a registered page gets it built once and kept; only the selected one shows. The tab
// follows sidebar clicks, the account entry, a newly selected kit and tab links. The only page
// of the signed-in navigator; lives with the signed-in tree. UI thread.
class DesktopShell final : public QWidget
{
    Q_OBJECT
public:
    DesktopShell(UserScope &scope,
                 DesktopShellServices services,
                 LocaleService &locale,
                 QWidget *parent = nullptr);
    ~DesktopShell() override;

    const AppTabsShell &tabs() const { return m_tabs; }

    // Selects a tab as a sidebar click does (source "tab") and moves the focus into its page.
    void selectTab(int index, const QString &source = QStringLiteral("tab"));

    // The page of `tabName`, built now when it was not yet; null for a tab not shown or without
    // a page. Pages are built when first shown or asked for, so a start draws only its own.
    QWidget *page(const QString &tabName);

    DesktopSidebar &sidebar() const { return *m_sidebar; }

    // The one colours tab state of this shell, following the data from its start; null
    // without catalogues or preferences.
    ColorsTabBloc *colorsTab() const { return m_colorsTab.get(); }

private:
    struct BuiltPage
    {
        QPointer<QWidget> page;
        int panel = -1;
    };

    // The built page of a shown tab; none for a tab not shown or without a page.
    BuiltPage buildPage(const QString &tabName);
    void render();
    void focusPage();
    void onAccountClicked();

    UserScope &m_scope;
    DesktopShellServices m_services;
    LocaleService &m_locale;
    AppTabsShell m_tabs;
    FeatureFlags *m_flags = nullptr;
    DesktopSidebar *m_sidebar;
    QStackedWidget *m_stack;
    QWidget *m_empty;
    QHash<QString, BuiltPage> m_built;
    std::unique_ptr<ColorsTabBloc> m_colorsTab;
    Subscription m_selection;
    Subscription m_links;
};

} // namespace dazz
