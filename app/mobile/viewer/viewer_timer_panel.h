#pragma once

#include <QWidget>

#include "desktop/projects/desktop_timer_actions.h"
#include "utils/subscription.h"

class QLabel;
class QPushButton;

namespace dazz {

class Clock;
class ElapsedTimerDisplay;
class LocaleService;

// The phone look of a kit's timer panel: "Timer Running" or "Paused", the session's time,
// Pause or Resume, and Stop (the desktop stop command, with its short-sitting and long-stretch
// rules). Shown only while the timer is on this kit; follows the timer. UI thread.
class ViewerTimerPanel final : public QWidget
{
    Q_OBJECT
public:
    // Everything in `services`, `clock` and `locale` outlives the panel.
    ViewerTimerPanel(DesktopTimerServices services,
                     Clock &clock,
                     LocaleService &locale,
                     QWidget *parent = nullptr);
    ~ViewerTimerPanel() override;

    void setProjectId(const QString &projectId);

    QPushButton *pauseButton() const { return m_pause; }

    QPushButton *stopButton() const { return m_stop; }

    ElapsedTimerDisplay *elapsed() const { return m_elapsed; }

private:
    void render();

    DesktopTimerServices m_services;
    LocaleService &m_locale;
    QString m_projectId;
    QLabel *m_state;
    ElapsedTimerDisplay *m_elapsed;
    QPushButton *m_pause;
    QPushButton *m_stop;
    Subscription m_timer;
};

} // namespace dazz
