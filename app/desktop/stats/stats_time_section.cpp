/*
 * Builds its labels, bars chart, info list and link once in the constructor, then refills the same
 * widgets at each render(). render() hands the look, the figures and the formatter down to them,
 * and takes the lines about pace and kits from infoEntries(), which is static and works from its
 * arguments alone. Parts with nothing to say are hidden rather than removed, so the layout order
 * set in the constructor holds. Besides the widgets, the class keeps one thing between renders:
 * the callback that the link's click handler reads.
 */
#include "desktop/stats/stats_time_section.h"

#include <cmath>

#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "services/statistics/stats_format.h"
#include "services/statistics/stats_measures.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

// Halves go away from zero, as std::round does: 2.5 gives 3 and 2.4 gives 2. The result must fit
// an int.
int rounded(double value)
{
    return static_cast<int>(std::round(value));
}

// Gives no value, rather than an empty string, when the pace has neither shape, so the entry built
// from it has no value at all. A square rate of 612.4 is rounded to 612 before it is formatted.
std::optional<QString>
shapeRates(const Pace &pace, const StatsFormat &format, const AppLocalizations &l10n)
{
    QStringList parts;
    // The outer loop fixes the order, square before round, whatever order byShape has. A key that
    // is neither of the two adds nothing.
    for (const auto &[shape, type] : {std::pair{StatsDrillShape::Square, DrillType::Square},
                                      std::pair{StatsDrillShape::Round, DrillType::Round}}) {
        for (const auto &[key, rate] : pace.byShape) {
            if (key == shape)
                parts.append(FilterLocalizations::drillTypeTitle(l10n, type) + u' '
                             + format.number(qint64(rounded(rate))));
        }
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u", "_s);
}

} // namespace

StatsTimeSection::StatsTimeSection(QWidget *parent)
    : StatsCard(parent)
    , m_title(statsLabel(u"timeTitle"_s, this))
    , m_heading(statsLabel(u"timeHeading"_s, this))
    , m_logged(statsLabel(u"timeLogged"_s, this))
    , m_summary(statsLabel(u"timeSummary"_s, this))
    , m_bars(new StatsBarsChart(this))
    , m_info(new StatsInfoList(this))
    , m_paceNote(statsLabel(u"timePaceNote"_s, this))
    , m_longSessions(new StatsHintLink(this))
{
    setObjectName(u"statsTimeSection"_s);
    setStatsTextMargins(m_heading, QMargins(0, 6, 0, 0));
    m_bars->setObjectName(u"timeBars"_s);
    m_info->setObjectName(u"timeInfo"_s);
    setStatsTextMargins(m_paceNote, QMargins(0, 14, 0, 0));
    m_longSessions->setObjectName(u"timeLongSessions"_s);
    // Connected once: the handler reads the member at the click, so each render() can swap the
    // callback without connecting again. The test is needed because calling an empty std::function
    // throws.
    connect(m_longSessions, &QAbstractButton::clicked, this, [this] {
        if (m_longSessionAction)
            m_longSessionAction();
    });
    QVBoxLayout *layout = body();
    layout->addWidget(m_title);
    layout->addWidget(m_heading);
    layout->addWidget(m_logged);
    layout->addWidget(m_summary);
    layout->addSpacing(14);
    layout->addWidget(m_bars);
    layout->addSpacing(18);
    layout->addWidget(m_info);
    layout->addWidget(m_paceNote);
    layout->addSpacing(6);
    layout->addWidget(m_longSessions);
    // Takes up spare height, so the content stays at the top of a tall card.
    layout->addStretch(1);
}

// The pace entry is there in both cases and the kits follow when known, so the list has one to
// three entries in a fixed order.
QList<StatsInfoEntry> StatsTimeSection::infoEntries(const StatsTime &time,
                                                    const StatsFormat &format,
                                                    const AppLocalizations &l10n)
{
    QList<StatsInfoEntry> entries;
    if (!time.pace) {
        entries.append({std::nullopt, l10n.statsYourPace(), l10n.statsNeedPace(), {}});
    } else {
        entries.append({shapeRates(*time.pace, format, l10n),
                        l10n.statsYourPace(),
                        l10n.statsDrillsAnHour(rounded(time.pace->perHour)),
                        {}});
    }
    if (time.fastest) {
        // A fastest kit without a rate shows 0 instead of reading an empty optional.
        entries.append({l10n.statsDrillsAnHour(rounded(time.fastest->drillsPerHour.value_or(0))),
                        l10n.statsFastestKit(),
                        statsKitName(time.fastest->kit, l10n),
                        {}});
    }
    if (time.longest) {
        entries.append({l10n.statsHoursCount(int(std::round(hoursOf(time.longest->time)))),
                        l10n.statsLongestKit(),
                        statsKitName(time.longest->kit, l10n),
                        {}});
    }
    return entries;
}

void StatsTimeSection::render(const StatsLook &look,
                              const StatsTime &time,
                              int longSessions,
                              const StatsFormat &format,
                              const LocalDateTime &now,
                              const AppLocalizations &l10n,
                              std::function<void()> longSessionAction)
{
    setLook(look);
    m_longSessionAction = std::move(longSessionAction);
    m_title->setText(l10n.statsTimeTitle());
    styleSectionTitle(m_title, look);
    // Kept in a variable because the chart gets the same heading as the label.
    const QString heading = format.loggedHeading(time.firstSessionYear);
    m_heading->setText(heading);
    setStatsTextStyle(m_heading, look.mutedText, 15);
    m_logged->setText(format.hours(time.logged));
    setStatsTextStyle(m_logged, look.text, 32, 700);

    // Either part can be missing. With both, a comma joins them; with neither, the label is hidden
    // and takes no room.
    QStringList summary;
    if (time.hoursPerMonth)
        summary.append(l10n.statsHoursAMonth(rounded(*time.hoursPerMonth)));
    if (const auto average = time.averageSession())
        summary.append(l10n.statsPerSession(format.shortDuration(*average)));
    m_summary->setText(summary.join(u", "_s));
    m_summary->setVisible(!summary.isEmpty());
    setStatsTextStyle(m_summary, look.mutedText, 14);

    // The label function holds references to format and l10n, so it is valid only while both live.
    // It rounds before formatting: a bar of 3.6 is labelled with 4.
    m_bars->setBars(
        look,
        time.buckets,
        format,
        [&format, &l10n](double value) {
            return l10n.statsHoursShort(format.number(qint64(rounded(value))));
        },
        heading,
        now);
    m_info->setEntries(look, infoEntries(time, format, l10n));
    // The two notes are independent, each on its own line: logs left out are mentioned even when
    // there is no pace.
    QStringList paceNotes;
    if (time.pace)
        paceNotes.append(l10n.statsPaceFrom(time.pace->kits));
    if (time.incompleteLogs > 0)
        paceNotes.append(l10n.statsPaceLeftOut(time.incompleteLogs));
    m_paceNote->setVisible(!paceNotes.isEmpty());
    m_paceNote->setText(paceNotes.join(u"\n"_s));
    styleNote(m_paceNote, look);
    m_longSessions->setVisible(longSessions > 0);
    m_longSessions->setText(l10n.statsLongSessions(longSessions, longSessions));
    m_longSessions->setLook(look);
}

} // namespace dazz
