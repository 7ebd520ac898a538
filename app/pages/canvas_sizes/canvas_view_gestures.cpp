/*
 * Turns mouse, wheel and trackpad events over a canvas into calls of the move, zoom and tap
 * callbacks it was given. A press records where it began, moves past the slop become a drag, and
 * the release ends as a tap or starts a glide with the speed of the last samples. Wheel and pinch
 * both go through zoomAt. A running glide is stopped by a new press, by a zoom and by the
 * destructor, since the glide's callback uses this widget.
 */
#include "pages/canvas_sizes/canvas_view_gestures.h"

#include <cmath>

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include "pages/canvas_sizes/view_glide.h"

namespace dazz {

CanvasViewGestures::CanvasViewGestures(ViewGlide &glide,
                                       Move move,
                                       Zoom zoom,
                                       std::function<void()> tap,
                                       QWidget *child,
                                       QWidget *parent)
    : QWidget(parent)
    , m_glide(&glide)
    , m_move(std::move(move))
    , m_zoom(std::move(zoom))
    , m_tap(std::move(tap))
    , m_child(child)
{
    if (m_child) {
        m_child->setParent(this);
        // the layer takes every pointer, also where the drawing paints nothing
        m_child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setMouseTracking(false);
}

CanvasViewGestures::~CanvasViewGestures()
{
    stopGlide();
}

bool CanvasViewGestures::stopGlide()
{
    return m_glide && m_glide->stop();
}

// A dy of 0 gives 1, kPixelsPerE gives 1/e (about 0.37), and the opposite amount gives e. Being
// exponential, two small steps zoom as far as one step of their sum.
double CanvasViewGestures::wheelFactor(double dy)
{
    return std::exp(-dy / kPixelsPerE);
}

bool CanvasViewGestures::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            stopGlide();
            m_severalPointers = false;
            break;
        // A value of 0.1 makes the factor 1.1, and -0.1 makes it 0.9.
        case Qt::ZoomNativeGesture:
            // the value is the change of scale since the last event
            zoomAt(gesture->position(), 1 + gesture->value());
            break;
        default:
            break;
        }
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// The first pointer notes whether it stopped a glide, so that a press that halts the view is not
// taken for a tap on release. A second pointer marks the gesture as neither tap nor fling.
void CanvasViewGestures::pointerDown()
{
    const bool wasGliding = stopGlide();
    const int before = m_pointersDown++;
    if (before == 0) {
        m_severalPointers = false;
        m_glideStopped = wasGliding;
    } else {
        m_severalPointers = true;
    }
}

void CanvasViewGestures::pointerGone()
{
    if (m_pointersDown > 0)
        --m_pointersDown;
}

void CanvasViewGestures::mousePressEvent(QMouseEvent *event)
{
    pointerDown();
    event->accept();
    if (m_pointersDown > 1)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressPosition = event->position();
    m_lastPosition = event->position();
    m_samples.clear();
    m_samples.push_back({static_cast<qint64>(event->timestamp()), event->position()});
}

void CanvasViewGestures::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        event->ignore(); // a hover: the page's light follows it
        return;
    }
    event->accept();
    const QPointF position = event->position();
    if (!m_dragging) {
        const QPointF moved = position - m_pressPosition;
        if (std::hypot(moved.x(), moved.y()) <= kTouchSlop)
            return;
        // the drag starts here: the slop itself does not move the view
        m_dragging = true;
        m_lastPosition = position;
    }
    const QPointF delta = position - m_lastPosition;
    m_lastPosition = position;
    m_samples.push_back({static_cast<qint64>(event->timestamp()), position});
    if (!delta.isNull() && m_move)
        m_move(delta, size());
}

void CanvasViewGestures::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    pointerGone();
    if (!m_pressed || m_pointersDown > 0)
        return;
    m_pressed = false;
    if (!m_dragging) {
        if (m_tap && !m_glideStopped && !m_severalPointers)
            m_tap();
        return;
    }
    m_dragging = false;
    if (m_severalPointers)
        return; // a pinch never flings
    const QPointF velocity =
        releaseVelocity(static_cast<qint64>(event->timestamp()), event->position());
    if (m_glide)
        m_glide->start(velocity,
                       [this](QPointF offset) { return m_move && m_move(offset, size()); });
}

// Average speed in pixels per second over the samples of the last kVelocityWindowMs, up to the
// release. Moving 20 px in 50 ms gives 400 px/s. If the pointer rested for longer than the window
// before the release, a single point is left and the result is zero, so the view is not flung.
QPointF CanvasViewGestures::releaseVelocity(qint64 releaseMs, QPointF position) const
{
    std::vector<Sample> recent;
    for (const Sample &sample : m_samples) {
        if (releaseMs - sample.ms <= kVelocityWindowMs)
            recent.push_back(sample);
    }
    if (recent.empty() || recent.back().position != position)
        recent.push_back({releaseMs, position});
    if (recent.size() < 2)
        return {};
    const double seconds = (recent.back().ms - recent.front().ms) / 1000.0;
    // Samples with the same time stamp would divide by zero.
    if (seconds <= 0)
        return {};
    return (recent.back().position - recent.front().position) / seconds;
}

void CanvasViewGestures::wheelEvent(QWheelEvent *event)
{
    // Qt's deltas grow upwards (away from the user); ours grow towards the user
    const double dy = !event->pixelDelta().isNull()
                          ? -event->pixelDelta().y()
                          : -event->angleDelta().y() / 120.0 * kNotchPixels;
    // One notch away from the user is an angle delta of 120, so dy is -kNotchPixels and the factor
    // comes out above 1.
    zoomAt(event->position(), wheelFactor(dy));
    event->accept();
}

void CanvasViewGestures::zoomAt(QPointF position, double factor)
{
    if (width() <= 0 || height() <= 0)
        return;
    stopGlide();
    if (m_zoom)
        m_zoom(factor, position, size());
}

void CanvasViewGestures::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

} // namespace dazz
