#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QWidget>

#include "models/date_time.h"
#include "models/project.h"

class QPushButton;
class QVariantAnimation;

namespace dazz {

// The sessions card's bars: one per session, oldest first, as tall as its share of the
// longest, the last one full strength (and, with a live duration, the running session after
// them). Each bar's tooltip names its day and time. Paints what it is given; UI thread.
class SessionBars final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 74;

    explicit SessionBars(QWidget *parent = nullptr);

    // Bars are as wide as `slots` side by side would be, so a few sessions (one running
    // session alone) stay bars rather than filling the chart; left aligned.
    void setSlots(int slots);

    void setSessions(const QList<WorkLogRecord> &sessions, std::optional<Duration> live);

    // The live bar's opacity now: pulsing between 0.4 and 1.
    double livePulse() const { return m_pulse; }

    // "March 05, 2025 · 1h 05m" per bar; the live bar's starts with "Timer Running".
    const QStringList &toolTips() const { return m_tips; }

    const QList<double> &fractions() const { return m_fractions; }

    QRect barRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followPulse();

    QList<double> m_fractions;
    QStringList m_tips;
    bool m_live = false;
    int m_slots = 1;
    double m_pulse = 1;
    QVariantAnimation *m_animation;
};

// The sessions card's two buttons, side by side when both labels fit half the width, else
// stacked with "Add Past Time" first. UI thread.
class SessionActions final : public QWidget
{
    Q_OBJECT
public:
    SessionActions(std::function<void()> addPastTime,
                   std::function<void()> viewLog,
                   QWidget *parent = nullptr);

    bool sideBySide() const { return m_sideBySide; }

    QPushButton *addButton() const { return m_add; }

    QPushButton *viewButton() const { return m_view; }

    void render();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QPushButton *m_add;
    QPushButton *m_view;
    bool m_sideBySide = true;
};

} // namespace dazz
