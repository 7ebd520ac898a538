/*
 * Works out what the inspector shows from a project and the timer state, without touching any
 * widget. It chooses the tabs, picks the sessions to draw and builds the short texts for stars,
 * links and summaries. The functions share no state: each result depends only on the arguments.
 */
#include "desktop/kit_pane/kit_pane_model.h"

#include <algorithm>
#include <cmath>

#include "models/labels/filter_localizations.h"
#include "models/labels/project_labels.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kMaxStars = 5;

QString joinedPresent(const QList<std::optional<QString>> &parts)
{
    // Absent and empty parts are skipped, so no separator is left dangling: "A", none, "", "B"
    // gives "A · B". With nothing present the result is empty, and callers use that to hide the
    // line or row.
    QStringList present;
    for (const auto &part : parts) {
        if (part && !part->isEmpty())
            present.append(*part);
    }
    return present.join(u" · "_s);
}
} // namespace

InspectorPanes defaultInspectorPanes()
{
    return {};
}

QList<InspectorTab> offeredInspectorTabs(const Project &project, const InspectorPanes &panes)
{
    // The loop follows its own fixed order, so the order of `panes` does not matter and two panes
    // for one tab still give one tab.
    QList<InspectorTab> tabs{InspectorTab::Overview};
    for (const InspectorTab tab :
         {InspectorTab::Photos, InspectorTab::Colors, InspectorTab::Time}) {
        if (tab == InspectorTab::Time && project.isWishList())
            continue;
        const bool present = std::any_of(
            panes.begin(), panes.end(), [tab](const InspectorPane &p) { return p.tab == tab; });
        if (present)
            tabs.append(tab);
    }
    return tabs;
}

InspectorTab shownInspectorTab(InspectorTab wanted, const QList<InspectorTab> &offered)
{
    return offered.contains(wanted) ? wanted : InspectorTab::Overview;
}

QString ratingStars(double rating)
{
    // a synced rating is any number: clamp it so a huge one cannot build a huge text
    if (!(rating > 0))
        return u"—"_s;
    // Capping before the cast keeps it in range, even for infinity. Halves round up: 3.5 gives
    // four stars, while 0.4 rounds to 0 and gives the dash. NaN was turned away above, since NaN >
    // 0 is false.
    const int stars = static_cast<int>(std::round(std::min(rating, double(kMaxStars))));
    return stars > 0 ? QString(stars, QChar(u'★')) : u"—"_s;
}

QString shopLinkAddress(const QString &link)
{
    if (link.startsWith(u"http://"_s, Qt::CaseInsensitive)
        || link.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return link;
    return u"https://"_s + link;
}

RecentSessions recentSessions(const Project &project, const RunningTimerState &timer)
{
    // A timer running for another kit is treated as no timer at all.
    const auto *running = std::get_if<RunningTimerRunning>(&timer);
    if (running && running->projectId != project.documentID())
        running = nullptr;
    QList<WorkLogRecord> records;
    for (const WorkLogRecord &record : project.workLogRecords()) {
        // The running session is drawn separately, so a record with its id would show it twice.
        if (!running || record.recordId() != running->sessionId)
            records.append(record);
    }
    // The stable sort keeps sessions with the same start time in the project's own order.
    std::stable_sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
        return a.timeStarted() < b.timeStarted();
    });
    // The running session takes one of the six places. With eight other records, five are kept
    // from index 3 on, and the count below is 5 + 1 = 6.
    const qsizetype keep = running ? kShownSessions - 1 : kShownSessions;
    if (records.size() > keep)
        records = records.mid(records.size() - keep);
    RecentSessions result{records, running != nullptr, 0};
    result.count = static_cast<int>(records.size()) + (running ? 1 : 0);
    return result;
}

QString heroMetaLine(const AppLocalizations &l10n, const Project &project)
{
    return joinedPresent(
        {project.artistName(),
         projectDimensionsLabel(l10n, project.dimensions()),
         FilterLocalizations::drillTypeTitle(l10n, project.drillType()),
         FilterLocalizations::coverageTitle(l10n, project.fullOrPartialDrillType())});
}

QString shopDetailText(const Project &project)
{
    return joinedPresent({project.obtainedFrom(), project.obtainedFromUrl()});
}

} // namespace dazz
