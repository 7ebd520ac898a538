#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QTouchEvent;

namespace dazz {

class ViewGlide;

// The pan and zoom layer over a canvas drawing: drags start after 6 pixels and glide on when
// released quickly, the wheel and trackpad zoom about the pointer, a tap that did not stop a
// glide runs the tap action. On a touch screen one finger drags and taps as the mouse does and
// two fingers pinch: they zoom about their midpoint and pan as it moves, and never glide. It knows
// nothing of views: the owner's callbacks move or zoom and answer whether the view changed. The
// child fills the layer.
class CanvasViewGestures final : public QWidget
{
    Q_OBJECT

public:
    using Move = std::function<bool(QPointF offset, QSizeF surface)>;
    using Zoom = std::function<bool(double factor, QPointF focal, QSizeF surface)>;

    static constexpr double kTouchSlop = 6;
    // A wheel notch (120 eighths of a degree) scrolls as far as 100 pixels.
    static constexpr double kNotchPixels = 100;
    // 300 pixels of scrolling zoom by the factor e.
    static constexpr double kPixelsPerE = 300;
    static constexpr int kVelocityWindowMs = 80;

    CanvasViewGestures(ViewGlide &glide,
                       Move move,
                       Zoom zoom,
                       std::function<void()> tap,
                       QWidget *child,
                       QWidget *parent = nullptr);
    ~CanvasViewGestures() override;

    QWidget *child() const { return m_child; }

    // The zoom factor of a scroll by dy logical pixels (positive: towards the user).
    static double wheelFactor(double dy);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Sample
    {
        qint64 ms;
        QPointF position;
    };

    bool stopGlide();
    void pointerDown();
    void pointerGone();
    void press(QPointF position, qint64 ms);
    void dragTo(QPointF position, qint64 ms);
    void release(QPointF position, qint64 ms);
    bool touch(QTouchEvent *event);
    // The touch points' midpoint and their mean distance from it.
    QPointF touchFocal() const;
    double touchSpread(QPointF focal) const;
    void zoomAt(QPointF position, double factor);
    QPointF releaseVelocity(qint64 releaseMs, QPointF position) const;

    QPointer<ViewGlide> m_glide; // owned by the page, which may release it first
    Move m_move;
    Zoom m_zoom;
    std::function<void()> m_tap;
    QWidget *m_child;
    int m_pointersDown = 0;
    bool m_severalPointers = false;
    bool m_glideStopped = false;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
    QPointF m_lastPosition;
    std::vector<Sample> m_samples;
    std::map<int, QPointF> m_touches; // the fingers down, by point id
    QPointF m_touchFocal;
    double m_touchSpread = 0;
};

} // namespace dazz
