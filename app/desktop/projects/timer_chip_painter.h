#pragma once

#include <optional>

#include <QObject>
#include <QRect>
#include <QString>

#include "utils/subscription.h"
#include "widgets/elapsed_time.h"

class QPainter;
class QWidget;

namespace dazz {

class Clock;
class RunningTimerCubit;
struct KitRowValues;

// Paints the timer chip of the kit cards and answers its clicks and tooltip: the timed kit's
// stopwatch with pause or resume, a start on started kits while no timer runs. It ticks
// once a second only while a timer runs, naming the timed kit so a view repaints that card
// alone. UI thread.
class TimerChipPainter final : public QObject
{
    Q_OBJECT
public:
    TimerChipPainter(RunningTimerCubit &timer, Clock &clock, QObject *parent = nullptr);
    ~TimerChipPainter() override;

    bool shows(const KitRowValues &kit) const;
    // The chip's text: "Start Timer" or the session's stopwatch time.
    QString text(const KitRowValues &kit) const;
    QString toolTip(const KitRowValues &kit) const;
    // The logged total of the timed kit while its timer runs, counting the live stretch.
    std::optional<QString> liveTotal(const KitRowValues &kit) const;
    // The pill inside `area`, at its right end and as wide as its content (at most the area);
    // empty when the kit shows no chip. Paint and clicks both use it.
    QRect pillRect(const QRect &area, const KitRowValues &kit) const;
    // `area` is the chip's place on the card; the pill is drawn at its right end.
    void paint(QPainter &painter, const QRect &area, const KitRowValues &kit, bool hovered) const;
    // Pauses, resumes or starts, acting on the timer only; messages go near `from`.
    void click(const KitRowValues &kit, QWidget *from);

Q_SIGNALS:
    // Any chip may have changed.
    void timerChanged();
    // Only this kit's chip and total changed.
    void ticked(const QString &projectId);

private:
    RunningTimerCubit &m_timer;
    Clock &m_clock;
    ElapsedTimeBuilder m_ticker;
    Subscription m_subscription;
};

} // namespace dazz
