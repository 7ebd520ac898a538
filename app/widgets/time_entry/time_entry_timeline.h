#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QColor>
#include <QWidget>

#include "models/time_entry_draft.h"
#include "models/time_entry_format.h"
#include "models/timeline_drag.h"
#include "models/timeline_window.h"

class QPainter;
class QVariantAnimation;

namespace dazz {

class Clock;
class TimerHandle;

// The time-entry screens' handle: a rounded bar `width` wide and `height` high in `fill`, with
// a 2-px ring and a grip in the middle, centred on `centreX` from the top.
void drawHandleBar(QPainter &painter,
                   double centreX,
                   double width,
                   double height,
                   const QColor &fill,
                   const QColor &ring,
                   const QColor &grip);

// Calls back about once a frame with the time since start(), until stop(). UI thread.
class FrameTicker
{
public:
    virtual ~FrameTicker() = default;
    virtual void start(std::function<void(std::chrono::nanoseconds elapsed)> tick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// A ticker every 16 ms on `clock`, which must outlive it.
std::unique_ptr<FrameTicker> clockFrameTicker(Clock &clock);

// One time entry as a bar on a time axis: its start, end or the whole session is dragged
// with the mouse, and a focused handle (Tab moves between them) is nudged 5 minutes by the
// arrow keys. The axis shows ticks with clock times, a line and the day at each midnight and
// the future striped; a drag near an edge slides the axis. Every change is a new draft
// handed to `changed` (an equal one is dropped); the host shows it with setDraft(). UI thread.
class TimeEntryTimeline final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 112;
    static constexpr int kInset = 22;

    // `clock` (null: the system's) gives now; `ticker` (null: 16 ms on the system clock)
    // drives the slide.
    TimeEntryTimeline(std::function<void(const TimeEntryDraft &)> changed,
                      const Clock *clock = nullptr,
                      std::unique_ptr<FrameTicker> ticker = nullptr,
                      QWidget *parent = nullptr);
    ~TimeEntryTimeline() override;

    // A draft that differs re-chooses the window unless a drag runs.
    void setDraft(const TimeEntryDraft &draft, const TimeEntryFormat &format);

    const TimelineWindow &window() const { return *m_window; }

    int trackWidth() const { return width() - 2 * kInset; }

    // In widget coordinates; for a part not on the track, an empty rect.
    QRect handleRect(TimelinePart part) const;
    QRect sessionRect() const;

    std::optional<TimelinePart> dragged() const { return m_dragged; }

    TimelinePart focusedHandle() const { return m_focused; }

    double slideSpeed() const { return m_speed; }

    // The tick labels shown, left to right, and whether "now" shows on the future part.
    QStringList tickLabels() const;
    bool showsNowLabel() const;

    QSize sizeHint() const override { return {420, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;

private:
    struct TickLabel
    {
        double x;
        QString text;
    };

    LocalDateTime now() const;
    TimelineDrag drag() const;
    double elementX(TimelinePart part) const;
    QList<TickLabel> labelledTicks() const;
    void startDrag(TimelinePart part, double x);
    void follow();
    void slideTick(std::chrono::nanoseconds elapsed);
    void endDrag();
    void change(const TimeEntryDraft &next);
    void announce();
    // What is painted: the window and draft, on their way there for 220 ms after a change.
    std::pair<TimelineWindow, TimeEntryDraft> shown() const;
    void glideFromShown();
    void paintTimeline();

    std::function<void(const TimeEntryDraft &)> m_changed;
    const Clock &m_clock;
    std::unique_ptr<FrameTicker> m_ticker;
    TimeEntryDraft m_draft;
    TimeEntryFormat m_format;
    std::optional<TimelineWindow> m_window;
    std::optional<TimelinePart> m_dragged;
    TimelinePart m_focused = TimelinePart::Start;
    double m_pointerX = 0;
    double m_grabOffset = 0;
    double m_dragX = 0;
    double m_speed = 0;
    double m_lastTick = 0; // seconds of the ticker
    QVariantAnimation *m_glide;
    std::optional<std::pair<TimelineWindow, TimeEntryDraft>> m_glideFrom;
};

} // namespace dazz
