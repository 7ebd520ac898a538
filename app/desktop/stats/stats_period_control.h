#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "styles/stats_look.h"

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "services/statistics/stats_snapshot.h"
#endif

class QAbstractButton;
class QLabel;

namespace dazz {

class AppLocalizations;
class FlowLayout;
class StatsFill;

// The period switch ("Year" / "All time") and, for a year, the year stepper. The selected
// segment does nothing; the stepper stays within the years with data and the current year.
class StatsPeriodControl final : public QWidget
{
    Q_OBJECT
public:
    using Action = std::function<void(const StatsPeriod &)>;

    explicit StatsPeriodControl(QWidget *parent = nullptr);

    void setAction(Action action) { m_action = std::move(action); }

    // `yearsWithData` ascending.
    void setControl(const StatsLook &look,
                    const StatsPeriod &period,
                    int currentYear,
                    const QList<int> &yearsWithData,
                    const AppLocalizations &l10n);

private:
    void choose(const StatsPeriod &period);

    Action m_action;
    StatsPeriod m_period;
    int m_shownYear = 0;
    StatsFill *m_switch;
    QAbstractButton *m_year;
    QAbstractButton *m_allTime;
    QWidget *m_stepper;
    QAbstractButton *m_previous;
    QLabel *m_yearLabel;
    QAbstractButton *m_next;
};

} // namespace dazz
