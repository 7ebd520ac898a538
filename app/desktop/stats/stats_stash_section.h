#pragma once

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "desktop/stats/stats_blocks.h"
#include "models/date_time.h"
#endif

namespace dazz {

class AppLocalizations;
class StatsFormat;

// "Stash right now": the kits waiting, their statuses, money and the time to finish them.
class StatsStashSection final : public StatsCard
{
    Q_OBJECT
public:
    explicit StatsStashSection(QWidget *parent = nullptr);

    void render(const StatsLook &look,
                const StatsStash &stash,
                const StatsFormat &format,
                const LocalDateTime &now,
                const AppLocalizations &l10n);

    // The third info entry: the time to finish the waiting kits.
    static StatsInfoEntry
    timeToFinish(const StatsStash &stash, const StatsFormat &format, const AppLocalizations &l10n);

private:
    QLabel *m_title;
    QLabel *m_figure;
    QLabel *m_abandoned;
    StatsSegmentBar *m_statusBar;
    StatsLegend *m_legend;
    StatsInfoList *m_info;
};

} // namespace dazz
