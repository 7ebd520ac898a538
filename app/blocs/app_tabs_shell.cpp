/*
 * Keeps the list of top-level tabs and which one is selected, and changes both in response to
 * feature flags, user choices and deep links. Each list comes from buildAppTabs() and passes the
 * optional `shown` filter, so an index is only meaningful for the current list. Code that must
 * survive a rebuild therefore goes by the tab's name. User and link selections both run through
 * selectTab(), which is also where the analytics events are sent.
 */
#include "blocs/app_tabs_shell.h"

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/analytics_manager.h"
#include "services/feature_flags.h"
#include "utils/dazz_shared_preferences.h"

using namespace Qt::StringLiterals;

namespace dazz {

// Labels are functions of the localizations, so a language change needs no new list. Stats goes in
// before settings, which moves settings from index 3 to 4 in the unfiltered list.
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

// build() reads m_shown, so that member has to stay declared before m_tabs.
AppTabsShell::AppTabsShell(AnalyticsManager &analytics,
                           std::function<bool(const QString &name)> shown)
    : m_analytics(analytics)
    , m_shown(std::move(shown))
    , m_tabs(build(false))
{}

QList<AppTab> AppTabsShell::build(bool stats) const
{
    QList<AppTab> tabs = buildAppTabs(stats);
    if (m_shown)
        tabs.removeIf([this](const AppTab &tab) { return !m_shown(tab.name); });
    return tabs;
}

int AppTabsShell::indexOf(const QString &name) const
{
    const auto found = std::find_if(
        m_tabs.begin(), m_tabs.end(), [&](const AppTab &tab) { return tab.name == name; });
    return found == m_tabs.end() ? -1 : static_cast<int>(found - m_tabs.begin());
}

bool AppTabsShell::updateFlags(const FeatureFlags *flags)
{
    return setStatsEnabled(flags && flags->isOn(kStatsFlag));
}

bool AppTabsShell::setStatsEnabled(bool stats)
{
    if (stats == m_statsShown)
        return false;
    m_statsShown = stats;
    // Copied by name before the list is replaced. With settings selected at index 3, turning stats
    // on gives index 4; with stats selected, turning it off makes indexOf() return -1, which
    // becomes 0.
    const QString selectedName = m_tabs.isEmpty() ? QString() : selectedTab().name;
    m_tabs = build(stats);
    // a tab that went away leaves the first one selected, without an event
    m_selectedIndex = std::max(0, indexOf(selectedName));
    return true;
}

bool AppTabsShell::selectTab(int index, const QString &source)
{
    // Choosing the selected tab again counts as no change, so it sends no event.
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
    // A copy, because `state` may belong to the cubit that is told about the link below.
    const DeepLink link = waiting->link;
    if (link && link->tab) {
        if (const int index = indexOf(*link->tab); index >= 0)
            selectTab(index, u"recap_link"_s);
    }
    // Reported even when the link names no tab or one that is not shown, so the tab part counts as
    // dealt with in each case.
    links.onTabPartProcessed(link);
}

void applySelectedLanguage(const DazzSharedPreferences &preferences, LocaleService &locale)
{
    locale.setLocale(preferences.selectedLanguage());
}

} // namespace dazz
