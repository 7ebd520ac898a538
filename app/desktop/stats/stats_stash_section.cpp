/*
 * Shows the kits still waiting: their number, their split by status, and facts on age, money and
 * time. The constructor lays the widgets out and render refills them. The count from
 * stash.waiting() steers render: at zero the bar and legend are hidden, the info list is emptied
 * and the rest is skipped. Otherwise one loop fills bar and legend together, and the info entries
 * follow, the last of them from timeToFinish.
 */
#include "desktop/stats/stats_stash_section.h"

#include <array>

#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/labels/status_localizations.h"
#include "services/statistics/stats_format.h"

using namespace Qt::StringLiterals;

namespace dazz {

StatsStashSection::StatsStashSection(QWidget *parent)
    : StatsCard(parent)
    , m_title(statsLabel(u"stashTitle"_s, this))
    , m_figure(statsLabel(u"stashWaiting"_s, this))
    , m_abandoned(statsLabel(u"stashAbandoned"_s, this))
    , m_statusBar(new StatsSegmentBar(10, 6, this))
    , m_legend(new StatsLegend(this))
    , m_info(new StatsInfoList(this))
{
    setObjectName(u"statsStashSection"_s);
    m_figure->setTextFormat(Qt::RichText);
    setStatsTextMargins(m_figure, QMargins(0, 8, 0, 0));
    setStatsTextMargins(m_abandoned, QMargins(0, 4, 0, 0));
    m_statusBar->setObjectName(u"stashStatusBar"_s);
    m_legend->setObjectName(u"stashLegend"_s);
    m_legend->setContentsMargins(0, 10, 0, 0);
    m_info->setObjectName(u"stashInfo"_s);
    QVBoxLayout *layout = body();
    layout->addWidget(m_title);
    layout->addWidget(m_figure);
    layout->addWidget(m_abandoned);
    layout->addSpacing(12);
    layout->addWidget(m_statusBar);
    layout->addWidget(m_legend);
    layout->addSpacing(16);
    layout->addWidget(m_info);
    layout->addStretch(1);
}

// Three outcomes: without a time estimate a dash with the hint that a pace is needed, with a time
// but no months the bare hours, with both the months and the pace caption. The months are looked
// at only once timeToFinish is present.
StatsInfoEntry StatsStashSection::timeToFinish(const StatsStash &stash,
                                               const StatsFormat &format,
                                               const AppLocalizations &l10n)
{
    StatsInfoEntry entry;
    entry.label = l10n.statsTimeToFinish();
    if (!stash.timeToFinish) {
        entry.value = u"—"_s;
        entry.caption = l10n.statsNeedPace();
        return entry;
    }
    const QString year = QString::number(format.currentYear());
    // If the estimate covers only some of the kits, say 8 of 12, the caption gets both counts;
    // when they are equal the shorter text is enough.
    const QString pace = stash.estimatedKits == stash.waiting()
                             ? l10n.statsAtYourPace(year)
                             : l10n.statsAtYourPaceSome(year, stash.estimatedKits, stash.waiting());
    if (!stash.monthsToFinish) {
        entry.value = u"≈ "_s + format.hours(*stash.timeToFinish);
        entry.caption = l10n.statsNoRecentTime();
    } else {
        entry.value = u"≈ "_s + format.months(*stash.monthsToFinish);
        entry.caption = pace;
    }
    return entry;
}

void StatsStashSection::render(const StatsLook &look,
                               const StatsStash &stash,
                               const StatsFormat &format,
                               const LocalDateTime &now,
                               const AppLocalizations &l10n)
{
    setLook(look);
    const int waiting = stash.waiting();
    m_title->setText(l10n.statsStashTitle());
    styleSectionTitle(m_title, look);
    m_figure->setText(
        statsBigNumberHtml(format.number(qint64(waiting)), l10n.statsKitsWaitingLabel(waiting)));
    setStatsTextStyle(m_figure, look.text, 15);
    m_abandoned->setText(l10n.statsAbandonedNotCounted(stash.abandoned));
    // Decided before the early return below, so abandoned kits are mentioned even when nothing is
    // waiting.
    m_abandoned->setVisible(stash.abandoned > 0);
    setStatsTextStyle(m_abandoned, look.mutedText, 13);

    const bool any = waiting > 0;
    m_statusBar->setVisible(any);
    m_legend->setVisible(any);
    if (!any) {
        // Clears what an earlier render left in the list; bar and legend keep their old content,
        // but hidden.
        m_info->setEntries(look, {});
        return;
    }
    // Fixes the order and the colours of bar and legend, whatever the order in byStatus. A status
    // not listed here gets neither a segment nor a legend item.
    const std::array<std::pair<ProjectStatusTypes, QColor>, 4> order{{
        {ProjectStatusTypes::ReceivedNotStarted, look.chartStrong},
        {ProjectStatusTypes::NotReceived, look.chartSoft},
        {ProjectStatusTypes::OnHold, look.chartGrey},
        {ProjectStatusTypes::Started, look.chartDeep},
    }};
    QList<StatsSegmentBar::Segment> segments;
    QList<StatsLegend::Item> legend;
    for (const auto &[status, color] : order) {
        // A status missing from byStatus stays at 0 and is skipped below, so bar and legend hold
        // the same statuses in the same order.
        int count = 0;
        for (const auto &[key, value] : stash.byStatus) {
            if (key == status)
                count = value;
        }
        if (count <= 0)
            continue;
        const QString title = LocalizedProjectStatus::localizedTitle(status, l10n);
        const QString number = format.number(qint64(count));
        segments.append({count, color, QString(), QColor(), title + u' ' + QString::number(count)});
        legend.append({color, title, number});
    }
    m_statusBar->setSegments(segments);
    m_legend->setItems(look, legend);

    QList<StatsInfoEntry> entries;
    // The entry needs both the kit and its date; if either is absent it is left out and the list
    // starts with the money.
    if (stash.oldestNotStarted && stash.oldestSince) {
        entries.append({l10n.statsWaitingFor(format.age(*stash.oldestSince, now)),
                        l10n.statsOldestNotStarted(),
                        statsKitName(*stash.oldestNotStarted, l10n),
                        {}});
    }
    // With no priced kit the value is a dash rather than an amount of zero; lines for other
    // currencies are still added under it.
    StatsInfoEntry money{l10n.statsPricesOn(stash.pricedKits, waiting),
                         l10n.statsMoneyInStash(),
                         stash.pricedKits != 0 ? format.money(stash.money) : u"—"_s,
                         {}};
    for (const StatsCurrencyMoney &other : stash.otherCurrencies)
        money.more.append(
            {u"+ "_s + format.money(other.money, other.currency), l10n.statsOnKits(other.priced)});
    // Comes after the loop because the list stores a copy, which lines added later would not
    // reach.
    entries.append(money);
    entries.append(timeToFinish(stash, format, l10n));
    m_info->setEntries(look, entries);
}

} // namespace dazz
