#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "blocs/deep_links_cubit.h"

namespace dazz {

class AnalyticsManager;
class AppLocalizations;
class DazzSharedPreferences;
class FeatureFlags;
class LocaleService;

// One top-level tab: its icon's name, its label and its stable name.
struct AppTab
{
    QString icon;
    std::function<QString(const AppLocalizations &)> label;
    QString name;
};

// projects, colors, wishlist, stats (only with `stats`), settings.
QList<AppTab> buildAppTabs(bool stats = false);

// The tab list and the selected tab of the desktop shell, which draws them. A new shell starts
// on the first tab without stats; the selection follows the tab's name when the list changes.
// UI thread.
class AppTabsShell
{
public:
    // `shown` picks the tabs that have a page (none: every tab); the others are left out, so
    // indices and links see only the tabs shown.
    explicit AppTabsShell(AnalyticsManager &analytics,
                          std::function<bool(const QString &name)> shown = {});

    const QList<AppTab> &tabs() const { return m_tabs; }

    int selectedIndex() const { return m_selectedIndex; }

    // The list is empty only when no tab has a page.
    const AppTab &selectedTab() const { return m_tabs.at(m_selectedIndex); }

    // The index of the tab named `name`, or -1.
    int indexOf(const QString &name) const;

    bool statsShown() const { return m_statsShown; }

    // Rebuilds the list when the stats flag changed (no flags: off); call on every change of
    // the flags. True when the list changed.
    bool updateFlags(const FeatureFlags *flags);
    bool setStatsEnabled(bool stats);
    // Sends "switch_tab" (and "stats_opened" for stats) when the selection changes.
    bool selectTab(int index, const QString &source = QStringLiteral("tab"));
    // Selects the tab a waiting link names and reports the link as processed.
    void handleDeepLinkState(const DeepLinksState &state, DeepLinksCubit &links);

private:
    QList<AppTab> build(bool stats) const;

    AnalyticsManager &m_analytics;
    std::function<bool(const QString &name)> m_shown;
    QList<AppTab> m_tabs;
    int m_selectedIndex = 0;
    bool m_statsShown = false;
};

// Hands the stored "selected_language" (none: the system's) to the locale service.
void applySelectedLanguage(const DazzSharedPreferences &preferences, LocaleService &locale);

} // namespace dazz
