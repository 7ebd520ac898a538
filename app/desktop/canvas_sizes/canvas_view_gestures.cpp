/*
 * Turns mouse, touch, wheel and native gesture events into calls of the owner's move, zoom and tap
 * callbacks. Mouse buttons and single fingers share one path, press, dragTo, release, while
 * several fingers are handled in touch from their midpoint and spread. pointerDown and pointerGone
 * must stay paired, since their count decides whether a gesture is a tap, a drag or a pinch. Wheel
 * and trackpad zooms bypass that state through zoomAt. A new pointer or a zoom stops a running
 * glide before it acts.
 */
#include "desktop/canvas_sizes/canvas_view_gestures.h"

#include <cmath>

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>

#include "desktop/canvas_sizes/view_glide.h"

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
    // accepted touches come as touches only, not as mouse events made from the first finger
    setAttribute(Qt::WA_AcceptTouchEvents);
}

// The glide's callback captures this layer, so it must not run on after the layer is gone.
CanvasViewGestures::~CanvasViewGestures()
{
    stopGlide();
}

bool CanvasViewGestures::stopGlide()
{
    return m_glide && m_glide->stop();
}

// The exponential makes opposite scrolls cancel out: dy = 100 gives about 0.717, dy = -100 about
// 1.396, and their product is 1.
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
        case Qt::ZoomNativeGesture:
            // the value is the change of scale since the last event
            zoomAt(gesture->position(), 1 + gesture->value());
            break;
        default:
            break;
        }
        // Native gestures other than zoom, such as a rotation, are consumed without effect.
        event->accept();
        return true;
    }
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return touch(static_cast<QTouchEvent *>(event));
    default:
        return QWidget::event(event);
    }
}

QPointF CanvasViewGestures::touchFocal() const
{
    QPointF sum;
    for (const auto &[id, position] : m_touches)
        sum += position;
    return m_touches.empty() ? QPointF() : sum / static_cast<double>(m_touches.size());
}

// Fingers at (0, 0) and (200, 0) have the midpoint (100, 0) and a spread of 100. A single finger
// has spread 0, which is why touch tests for it before dividing.
double CanvasViewGestures::touchSpread(QPointF focal) const
{
    double sum = 0;
    for (const auto &[id, position] : m_touches)
        sum += std::hypot(position.x() - focal.x(), position.y() - focal.y());
    return m_touches.empty() ? 0 : sum / static_cast<double>(m_touches.size());
}

bool CanvasViewGestures::touch(QTouchEvent *event)
{
    // a touchpad's fingers are not on the canvas: its pinch comes as a native gesture
    if (event->pointingDevice()
        && event->pointingDevice()->type() != QInputDevice::DeviceType::TouchScreen) {
        event->ignore();
        return false;
    }
    event->accept();
    const qint64 ms = static_cast<qint64>(event->timestamp());
    if (event->type() == QEvent::TouchCancel) {
        // the system took the touches (an edge swipe): no tap, no glide
        for (std::size_t i = 0; i < m_touches.size(); ++i)
            pointerGone();
        // Cleared only after the loop has taken each finger off m_pointersDown; otherwise the next
        // touch would count as a second pointer.
        m_touches.clear();
        m_pressed = false;
        m_dragging = false;
        return true;
    }
    bool fingersChanged = false;
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::State::Pressed:
            // emplace fails for an id that is already down, so a repeated press is not counted
            // twice.
            if (m_touches.emplace(point.id(), point.position()).second) {
                fingersChanged = true;
                if (m_touches.size() == 1)
                    press(point.position(), ms); // counts the pointer itself
                else
                    pointerDown();
            }
            break;
        case QEventPoint::State::Released:
            // Only the last finger goes through release, which calls pointerGone itself; the
            // others just lower the count.
            if (m_touches.erase(point.id()) > 0) {
                fingersChanged = true;
                if (m_touches.empty())
                    release(point.position(), ms);
                else
                    pointerGone();
            }
            break;
        case QEventPoint::State::Updated:
            if (const auto it = m_touches.find(point.id()); it != m_touches.end())
                it->second = point.position();
            break;
        default: // a finger that did not move keeps its place
            break;
        }
    }
    if (m_touches.empty())
        return true;
    const QPointF focal = touchFocal();
    const double spread = touchSpread(focal);
    if (fingersChanged) {
        // a finger more or less: go on from here, without a jump
        m_touchFocal = focal;
        m_touchSpread = spread;
        m_lastPosition = focal;
        return true;
    }
    // m_severalPointers stays set until the next first pointer, so the finger left of a pinch
    // takes the path below: it pans, adds no samples and cannot fling.
    if (m_touches.size() == 1 && !m_severalPointers) {
        dragTo(focal, ms);
        return true;
    }
    // a pinch, or the finger left of one: it zooms about the midpoint and follows it
    m_dragging = true;
    // Zoom comes first, then the pan. If the spread grows from 100 to 150 while the midpoint goes
    // from (100, 0) to (150, 0), the view zooms by 1.5 about (150, 0) and then moves by (50, 0).
    if (width() > 0 && height() > 0) {
        if (m_touches.size() > 1 && m_touchSpread > 0 && spread > 0 && spread != m_touchSpread
            && m_zoom)
            m_zoom(spread / m_touchSpread, focal, size());
        const QPointF delta = focal - m_touchFocal;
        if (!delta.isNull() && m_move)
            m_move(delta, size());
    }
    m_touchFocal = focal;
    m_touchSpread = spread;
    return true;
}

// Counts fingers and mouse buttons together. Only the first pointer records whether it stopped a
// glide; later ones mark the gesture as a multi-pointer one until a new gesture begins.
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
    // A release whose press never arrived here must not push the count below zero.
    if (m_pointersDown > 0)
        --m_pointersDown;
}

void CanvasViewGestures::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_touches.empty())
        return; // made from a finger already counted
    press(event->position(), static_cast<qint64>(event->timestamp()));
}

void CanvasViewGestures::press(QPointF position, qint64 ms)
{
    pointerDown();
    // A further pointer must not restart the drag or drop the samples of the first one.
    if (m_pointersDown > 1)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressPosition = position;
    m_lastPosition = position;
    m_samples.clear();
    m_samples.push_back({ms, position});
}

void CanvasViewGestures::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !m_touches.empty()) {
        event->ignore(); // a hover: the page's light follows it
        return;
    }
    event->accept();
    dragTo(event->position(), static_cast<qint64>(event->timestamp()));
}

void CanvasViewGestures::dragTo(QPointF position, qint64 ms)
{
    // After a press at (0, 0), a move to (5, 0) is still a possible tap, (8, 0) starts the drag
    // without moving the view, and (11, 0) moves it by 3. A distance of exactly 6 does not start a
    // drag.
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
    m_samples.push_back({ms, position});
    if (!delta.isNull() && m_move)
        m_move(delta, size());
}

void CanvasViewGestures::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_touches.empty())
        return;
    release(event->position(), static_cast<qint64>(event->timestamp()));
}

void CanvasViewGestures::release(QPointF position, qint64 ms)
{
    // Lowered first, so that the test below sees only the pointers still down; the gesture ends
    // with the last one.
    pointerGone();
    if (!m_pressed || m_pointersDown > 0)
        return;
    m_pressed = false;
    if (!m_dragging) {
        // A tap that stopped a glide was meant for the glide, and lifting the fingers of an
        // unmoved pinch is no tap either.
        if (m_tap && !m_glideStopped && !m_severalPointers)
            m_tap();
        return;
    }
    m_dragging = false;
    if (m_severalPointers)
        return; // a pinch never flings
    const QPointF velocity = releaseVelocity(ms, position);
    if (m_glide)
        m_glide->start(velocity,
                       [this](QPointF offset) { return m_move && m_move(offset, size()); });
}

// Average speed in pixels per second over the last 80 ms. With samples at 1000, 1050 and 1090 ms
// at x = 0, 20 and 60 and a release at 1100 ms at x = 60, the first sample is too old and the
// result is 40 pixels in 0.04 s, or 1000. After a longer pause only the release point is left,
// which gives zero.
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
    // Events can carry the same timestamp; this avoids dividing by zero.
    if (seconds <= 0)
        return {};
    return (recent.back().position - recent.front().position) / seconds;
}

// Pixel deltas are preferred where the device reports them. One notch away from the user is an
// angle delta of 120, so dy is -100 and the view zooms in by about 1.396. A purely horizontal
// scroll gives factor 1 but still stops a glide.
void CanvasViewGestures::wheelEvent(QWheelEvent *event)
{
    // Qt's deltas grow upwards (away from the user); ours grow towards the user
    const double dy = !event->pixelDelta().isNull()
                          ? -event->pixelDelta().y()
                          : -event->angleDelta().y() / 120.0 * kNotchPixels;
    zoomAt(event->position(), wheelFactor(dy));
    event->accept();
}

void CanvasViewGestures::zoomAt(QPointF position, double factor)
{
    if (width() <= 0 || height() <= 0)
        return;
    // A glide left running would go on moving the view away from the point being zoomed about.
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
