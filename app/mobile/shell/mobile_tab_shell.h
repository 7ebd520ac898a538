#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "blocs/app_tabs_shell.h"

class QStackedWidget;

namespace dazz {

class AnalyticsManager;
class LocaleService;
class MobileBottomBar;
class MobileNavigator;
class MobileTabShell;
class StartUpActions;
class UserScope;

// What a tab page is built from.
struct MobileTabContext
{
    UserScope &scope;
    LocaleService &locale;
    MobileTabShell &shell;
};

struct MobileTabPage
{
    QString tabName;
    std::function<QWidget *(MobileTabContext &)> page;
};

struct MobileShellServices
{
    AnalyticsManager *analytics = nullptr; // null: the app's
    std::function<QString()> accountEmail; // shown in the drawer
    StartUpActions *actions = nullptr;     // the drawer's sign-out; null: none
    QList<MobileTabPage> pages;
};

// The phone layout's signed-in frame: a page stack whose first page holds the tabs that
// have a page (built on first show and kept while the user is on other tabs) over the bottom
// bar; the drawer slides in from the leading edge. Lives with the signed-in tree; UI thread.
class MobileTabShell final : public QWidget
{
    Q_OBJECT
public:
    MobileTabShell(UserScope &scope,
                   MobileShellServices services,
                   LocaleService &locale,
                   QWidget *parent = nullptr);
    ~MobileTabShell() override;

    // The shell that shows `widget`, or null.
    static MobileTabShell *of(const QWidget *widget);

    MobileNavigator &navigator() const { return *m_navigator; }

    const AppTabsShell &tabs() const { return m_tabs; }

    void selectTab(int index);
    // The page of `tabName`, or null while it is not built.
    QWidget *page(const QString &tabName) const;

    MobileBottomBar &bottomBar() const { return *m_bottomBar; }

    void openDrawer();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeDrawer();
    void showSelected();
    void render();

    UserScope &m_scope;
    MobileShellServices m_services;
    LocaleService &m_locale;
    AppTabsShell m_tabs;
    MobileNavigator *m_navigator;
    QStackedWidget *m_stack;
    MobileBottomBar *m_bottomBar;
    QHash<QString, QPointer<QWidget>> m_built;
};

} // namespace dazz
