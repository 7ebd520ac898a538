#pragma once

#include <functional>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "desktop/stats/stats_blocks.h"
#include "models/date_time.h"
#endif

namespace dazz {

class AppLocalizations;
class StatsFormat;

// "Time and pace": the period's logged time, its bars, the pace and the fastest and longest kit.
class StatsTimeSection final : public StatsCard
{
    Q_OBJECT
public:
    explicit StatsTimeSection(QWidget *parent = nullptr);

    void render(const StatsLook &look,
                const StatsTime &time,
                int longSessions,
                const StatsFormat &format,
                const LocalDateTime &now,
                const AppLocalizations &l10n,
                std::function<void()> longSessionAction);

    static QList<StatsInfoEntry>
    infoEntries(const StatsTime &time, const StatsFormat &format, const AppLocalizations &l10n);

private:
    QLabel *m_title;
    QLabel *m_heading;
    QLabel *m_logged;
    QLabel *m_summary;
    StatsBarsChart *m_bars;
    StatsInfoList *m_info;
    QLabel *m_paceNote;
    StatsHintLink *m_longSessions;
    std::function<void()> m_longSessionAction;
};

} // namespace dazz
