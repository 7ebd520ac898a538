#pragma once

#include <optional>

#include <QWidget>

#include "desktop/projects/desktop_timer_actions.h"
#include "utils/subscription.h"

class QLabel;
class QToolButton;

namespace dazz {

class Clock;
class ElapsedTimerDisplay;
class ElidedLabel;
class PhotoImageCache;
class PhotoThumbnail;
class PulsingDot;

// The sidebar's card of the running or paused timer: the session's time, pause or resume,
// stop, the kit's picture and name, and discard; a click elsewhere opens the kit. Hidden
// (no size) while the timer is idle. Follows the timer and the kit lists; UI thread.
class DesktopRunningTimerCard final : public QWidget
{
    Q_OBJECT
public:
    // Everything in `services`, `clock` and `images` outlives the card; null `images` shows
    // the kit's picture as a placeholder.
    DesktopRunningTimerCard(DesktopTimerServices services,
                            Clock &clock,
                            PhotoImageCache *images = nullptr,
                            QWidget *parent = nullptr);
    ~DesktopRunningTimerCard() override;

    ElapsedTimerDisplay *elapsed() const { return m_elapsed; }

    QLabel *nameLabel() const;

    QToolButton *pauseButton() const { return m_pause; }

    QToolButton *stopButton() const { return m_stop; }

    QToolButton *discardButton() const { return m_discard; }

    // The kit's picture, hidden when the kit or its picture is missing.
    PhotoThumbnail *picture() const { return m_photo; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();

    DesktopTimerServices m_services;
    QWidget *m_statusBox;
    PulsingDot *m_dot;
    QLabel *m_pausedMark;
    ElapsedTimerDisplay *m_elapsed;
    QToolButton *m_pause;
    QToolButton *m_stop;
    QLabel *m_picture;
    PhotoThumbnail *m_photo;
    ElidedLabel *m_name;
    QToolButton *m_discard;
    std::optional<Project> m_kit;
    Subscription m_timer;
    Subscription m_kits;
};

} // namespace dazz
