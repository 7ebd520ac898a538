#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "models/project.h"
#include "models/running_timer_state.h"

class QWidget;

namespace dazz {

class AppLocalizations;

// The inspector's tabs, in strip order.
enum class InspectorTab
{
    Overview,
    Photos,
    Colors,
    Time,
};

// A tab's content other than the overview, made for one kit; the pane follows the kit itself.
struct InspectorPane
{
    InspectorTab tab;
    std::function<QWidget *(const Project &project, QWidget *parent)> make;
};

using InspectorPanes = QList<InspectorPane>;

// The panes the app has; a feature adds its pane here.
InspectorPanes defaultInspectorPanes();

// The tabs offered for a kit: the overview, then each pane present, the time log only for
// collection kits.
QList<InspectorTab> offeredInspectorTabs(const Project &project, const InspectorPanes &panes);
// The tab shown for `wanted`: itself when offered, else the overview.
InspectorTab shownInspectorTab(InspectorTab wanted, const QList<InspectorTab> &offered);

// "★" per rounded rating point, at most five; "—" when not rated (also for a bad number).
QString ratingStars(double rating);
// The address a shop link opens: "https://" put before anything not already starting with
// "http://" or "https://" in any letter case.
QString shopLinkAddress(const QString &link);

// How many bars the sessions card draws at most, the running session's included.
inline constexpr int kShownSessions = 6;

// What the sessions card draws: the kit's recorded sessions without the one in progress,
// oldest first, the last 6 (5 while its timer runs), and the count it names.
struct RecentSessions
{
    QList<WorkLogRecord> records;
    bool live = false; // the running session is drawn after them
    int count = 0;     // 0: no "last n"

    bool operator==(const RecentSessions &) const = default;
};

RecentSessions recentSessions(const Project &project, const RunningTimerState &timer);

// The hero's second line: artist, dimensions, drill type, coverage, joined by " · ".
QString heroMetaLine(const AppLocalizations &l10n, const Project &project);
// The details card's shop value: the shop's name and link, joined by " · ".
QString shopDetailText(const Project &project);

} // namespace dazz
