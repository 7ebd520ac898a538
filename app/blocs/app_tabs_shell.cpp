#include "blocs/app_tabs_shell.h"

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "utils/dazz_shared_preferences.h"

using namespace Qt::StringLiterals;

namespace dazz {

QList<AppTab> buildAppTabs(bool stats)
{
    QList<AppTab> tabs{
        {u"picture"_s, [](const AppLocalizations &l) { return l.projects(); }, u"projects"_s},
        {u"palette"_s, [](const AppLocalizations &l) { return l.colors(); }, u"colors"_s},
        {u"heart_outline"_s, [](const AppLocalizations &l) { return l.wishlist(); }, u"wishlist"_s},
    };
    if (stats)
        tabs.append(
            {u"bar_chart"_s, [](const AppLocalizations &l) { return l.statsTab(); }, u"stats"_s});
    tabs.append({u"gear"_s, [](const AppLocalizations &l) { return l.settings(); }, u"settings"_s});
    return tabs;
}

AppTabsShell::AppTabsShell(AnalyticsManager &analytics)
    : m_analytics(analytics)
    , m_tabs(buildAppTabs(false))
{}

bool AppTabsShell::updateFlags(const FeatureFlags *flags)
{
    return setStatsEnabled(flags && flags->isOn(kStatsFlag));
}

bool AppTabsShell::setStatsEnabled(bool stats)
{
    if (stats == m_statsShown)
        return false;
    m_statsShown = stats;
    const QString selectedName = selectedTab().name;
    m_tabs = buildAppTabs(stats);
    const auto found = std::find_if(
        m_tabs.begin(), m_tabs.end(), [&](const AppTab &tab) { return tab.name == selectedName; });
    // a tab that went away leaves the first one selected, without an event
    m_selectedIndex = found == m_tabs.end() ? 0 : static_cast<int>(found - m_tabs.begin());
    return true;
}

bool AppTabsShell::selectTab(int index, const QString &source)
{
    if (index == m_selectedIndex || index < 0 || index >= m_tabs.size())
        return false;
    m_selectedIndex = index;
    const QString &name = selectedTab().name;
    m_analytics.switchTab(name);
    if (name == u"stats"_s)
        m_analytics.statsOpened(source);
    return true;
}

void AppTabsShell::handleDeepLinkState(const DeepLinksState &state, DeepLinksCubit &links)
{
    const auto *waiting = std::get_if<LinkAvailableNotOpened>(&state);
    if (!waiting)
        return;
    const DeepLink link = waiting->link;
    if (link && link->tab) {
        const auto found = std::find_if(m_tabs.begin(), m_tabs.end(), [&](const AppTab &tab) {
            return tab.name == *link->tab;
        });
        if (found != m_tabs.end())
            selectTab(static_cast<int>(found - m_tabs.begin()), u"recap_link"_s);
    }
    links.onTabPartProcessed(link);
}

void applySelectedLanguage(const DazzSharedPreferences &preferences, LocaleService &locale)
{
    locale.setLocale(preferences.selectedLanguage());
}

} // namespace dazz
