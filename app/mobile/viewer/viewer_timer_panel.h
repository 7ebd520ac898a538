#pragma once

#include <QWidget>

#include "desktop/projects/desktop_timer_actions.h"
#include "utils/subscription.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace dazz {

class Clock;
class ElapsedTimerDisplay;
class LocaleService;

// The phone look of a kit's timer panel: "Timer Running" or "Paused", the session's time,
// Pause or Resume, and Stop (the desktop stop command, with its short-sitting and long-stretch
// rules). Shown only while the timer is on this kit; follows the timer. With a size motion it
// grows in and shrinks away over 200 ms, clipping its content, once its parent is on screen.
// UI thread.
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

    void setSizeAnimated(bool animated) { m_animated = animated; }

    // The share of its full height shown: 0 hidden, 1 whole.
    double shownShare() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QPushButton *pauseButton() const { return m_pause; }

    QPushButton *stopButton() const { return m_stop; }

    ElapsedTimerDisplay *elapsed() const { return m_elapsed; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void moveTo(double target);
    void applyShown();
    int fullHeight() const;
    // The width the time and the buttons need side by side.
    int besideWidth() const;

    DesktopTimerServices m_services;
    LocaleService &m_locale;
    QString m_projectId;
    QWidget *m_body;
    QBoxLayout *m_row;
    QHBoxLayout *m_buttons;
    QLabel *m_state;
    ElapsedTimerDisplay *m_elapsed;
    QPushButton *m_pause;
    QPushButton *m_stop;
    QVariantAnimation *m_motion;
    bool m_animated = false;
    double m_shown = 0;
    Subscription m_timer;
};

} // namespace dazz
