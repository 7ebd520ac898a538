/*
 * Lets the user pick a rectangle of a picture by mouse or arrow keys, and zoom with the wheel. The
 * frame is kept in pixels of the picture as turned, while zoom and pan belong to the view alone;
 * pictureToWidget() joins the two for painting, hit tests and drags. Mouse and keys both fill in
 * the drag state and go through dragTo(), and a drag that changed the frame ends in
 * startSettling(), which waits and then moves the view to centre the frame. A new image, a turn or
 * a resize starts again from reset().
 */
#include "widgets/crop_editor.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace dazz {

namespace {

constexpr double kSmallestFrame = 16; // widget pixels
constexpr double kWheelStep = 1.1;
constexpr double kKeyStep = 10; // widget pixels an arrow key moves the frame or its edge

// Size is settled before position: once the frame is no larger than the bounds, sliding it is
// enough to bring it inside. With a ratio both sides shrink alike, so 300x150 in bounds of 200x200
// becomes 200x100; without one each side is cut on its own.
QRectF fitInside(QRectF frame, const QRectF &bounds, std::optional<double> ratio)
{
    if (ratio) {
        // shrink around the centre until it fits, keeping the proportion
        double scale = 1.0;
        if (frame.width() > bounds.width())
            scale = std::min(scale, bounds.width() / frame.width());
        if (frame.height() > bounds.height())
            scale = std::min(scale, bounds.height() / frame.height());
        if (scale < 1.0) {
            const QPointF centre = frame.center();
            frame.setSize(frame.size() * scale);
            frame.moveCenter(centre);
        }
    } else {
        frame.setWidth(std::min(frame.width(), bounds.width()));
        frame.setHeight(std::min(frame.height(), bounds.height()));
    }
    if (frame.left() < bounds.left())
        frame.moveLeft(bounds.left());
    if (frame.top() < bounds.top())
        frame.moveTop(bounds.top());
    if (frame.right() > bounds.right())
        frame.moveRight(bounds.right());
    if (frame.bottom() > bounds.bottom())
        frame.moveBottom(bounds.bottom());
    return frame;
}

} // namespace

std::optional<double> cropFrameRatio(std::optional<double> aspectRatio, QSize size)
{
    if (!aspectRatio || *aspectRatio <= 0 || size.isEmpty())
        return std::nullopt;
    // The ratio follows the picture's orientation: 4:3 is used as 3:4 for a portrait picture, and
    // a square one takes it as given. No value means a free frame.
    return size.width() < size.height() ? 1.0 / *aspectRatio : *aspectRatio;
}

QRectF initialCropFrame(QSizeF picture, std::optional<double> ratio)
{
    QRectF frame(QPointF(0, 0), picture);
    if (!ratio || picture.isEmpty())
        return frame;
    // Finds the largest centred frame of the ratio by cutting the side that is too long. A 400x300
    // picture at ratio 1 is too wide, so the width becomes 300 and the frame runs from x 50 to
    // 350.
    const double current = picture.width() / picture.height();
    QSizeF size = picture;
    if (current > *ratio)
        size.setWidth(picture.height() * *ratio);
    else
        size.setHeight(picture.width() / *ratio);
    frame.setSize(size);
    frame.moveCenter(QPointF(picture.width() / 2, picture.height() / 2));
    return frame;
}

CropEditor::CropEditor(CropEditorSettings settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_settle(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("cropEditor"));
    // Without tracking, move events would come only with a button held, and the cursor could not
    // change over the edges.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 120);
    // one animation: the wait, then the move
    const int wait = static_cast<int>(m_settings.settleAnimation.count());
    // At least 1, since the progress below is divided by it.
    const int move = std::max(1, static_cast<int>(m_settings.frameAnimation.count()));
    m_settle->setStartValue(0.0);
    m_settle->setEndValue(1.0);
    m_settle->setDuration(wait + move);
    // Nothing moves until the wait is over. With a wait of 200 and a move of 300, time 350 is
    // halfway through the move, which the easing curve turns into 0.875.
    connect(m_settle, &QVariantAnimation::valueChanged, this, [this, wait, move] {
        const int time = m_settle->currentTime();
        if (time > wait)
            settleStep(QEasingCurve(QEasingCurve::OutCubic)
                           .valueForProgress(std::min(1.0, double(time - wait) / move)));
    });
}

bool CropEditor::isSettling() const
{
    return m_settle->state() == QAbstractAnimation::Running;
}

QRectF CropEditor::area() const
{
    return QRectF(rect()).adjusted(
        m_settings.padding, m_settings.padding, -m_settings.padding, -m_settings.padding);
}

void CropEditor::startSettling()
{
    stopSettling();
    const QSizeF turned = turnedSize();
    const QRectF bounds = area();
    // The sizes are divisors below, so an empty one leaves the view as it is.
    if (turned.isEmpty() || bounds.isEmpty() || m_frame.isEmpty())
        return;
    // The scale at which the whole picture fits the area at zoom 1. A 400x300 picture in an area
    // of 800x600 gives 2, and a frame of 200x150 then gets zoom 800/(200*2) = 2.
    const double fit = std::min(bounds.width() / turned.width(), bounds.height() / turned.height());
    // the zoom at which the frame fills the area, and the pan that centres it there
    const double zoom = std::clamp(std::min(bounds.width() / (m_frame.width() * fit),
                                            bounds.height() / (m_frame.height() * fit)),
                                   1.0,
                                   m_settings.maxZoom);
    const QPointF fromCentre = m_frame.center() - QPointF(turned.width() / 2, turned.height() / 2);
    m_settleFromZoom = m_zoom;
    m_settleFromPan = m_pan;
    m_settleToZoom = zoom;
    // Pan is in widget pixels, hence the two factors. In that example a frame in the top left
    // quarter has its centre at (-100, -75) from the middle, so the pan is (400, 300).
    m_settleToPan = -fromCentre * fit * zoom;
    m_settle->start();
}

void CropEditor::stopSettling()
{
    m_settle->stop();
}

void CropEditor::settleStep(double progress)
{
    // A partial step outside a running animation is ignored, so it cannot pull the view away from
    // where a gesture holds it.
    if (!isSettling() && progress < 1.0)
        return;
    m_zoom = m_settleFromZoom + (m_settleToZoom - m_settleFromZoom) * progress;
    m_pan = m_settleFromPan + (m_settleToPan - m_settleFromPan) * progress;
    update();
}

void CropEditor::setImage(QImage image)
{
    m_image = std::move(image);
    // Cleared before reset(), whose frame depends on the turned size.
    m_turns = 0;
    reset();
}

QSizeF CropEditor::turnedSize() const
{
    const QSizeF size = m_image.size();
    // An odd number of quarter turns swaps the sides: 400x300 counts as 300x400.
    return m_turns % 2 ? size.transposed() : size;
}

std::optional<double> CropEditor::ratio() const
{
    return cropFrameRatio(m_settings.aspectRatio, turnedSize().toSize());
}

std::optional<QRectF> CropEditor::cropRect() const
{
    if (m_image.isNull())
        return std::nullopt;
    // Measured on the turned picture, so it fits the image's own pixels only after the same turns.
    return m_frame;
}

void CropEditor::setCropRect(const QRectF &rect)
{
    if (m_image.isNull())
        return;
    // The rectangle is cut to the picture but not brought to the configured ratio; normalized()
    // first makes negative sizes positive. Zoom and pan stay as they are.
    m_frame = fitInside(rect.normalized(), QRectF(QPointF(0, 0), turnedSize()), std::nullopt);
    update();
    Q_EMIT changed();
}

void CropEditor::turn()
{
    if (m_image.isNull())
        return;
    // Quarter turns clockwise, 0 to 3. The old frame is not carried over, as its coordinates
    // belong to the former orientation.
    m_turns = (m_turns + 1) % 4;
    reset();
}

void CropEditor::reset()
{
    // Must come first: a later step of the animation would overwrite the zoom and pan set here.
    stopSettling();
    m_frame = initialCropFrame(turnedSize(), ratio());
    m_zoom = 1.0;
    m_pan = {};
    update();
    Q_EMIT changed();
}

QTransform CropEditor::pictureToWidget() const
{
    const QSizeF turned = turnedSize();
    const QRectF bounds = area();
    if (turned.isEmpty() || bounds.isEmpty())
        return {};
    const double scale =
        std::min(bounds.width() / turned.width(), bounds.height() / turned.height()) * m_zoom;
    // The calls act on a point in reverse order: the picture's middle goes to the origin, is
    // scaled there, and lands on the area's centre moved by the pan. As the pan is applied after
    // scaling, it does not grow with the zoom.
    QTransform transform;
    transform.translate(bounds.center().x() + m_pan.x(), bounds.center().y() + m_pan.y());
    transform.scale(scale, scale);
    transform.translate(-turned.width() / 2, -turned.height() / 2);
    return transform;
}

void CropEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kCropBackground));
    if (m_image.isNull())
        return;
    const QSizeF turned = turnedSize();
    // Rotates the image about its middle and puts it back with its top left corner at the origin.
    // For 400x300 turned once, the middle goes from (200, 150) to (150, 200).
    QTransform turning;
    turning.translate(turned.width() / 2, turned.height() / 2);
    turning.rotate(90.0 * m_turns);
    turning.translate(-m_image.width() / 2.0, -m_image.height() / 2.0);
    const QTransform view = pictureToWidget();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The left factor acts first: turn, then view. The frame needs the view alone, since its
    // coordinates are already turned.
    painter.setTransform(turning * view);
    painter.drawImage(QPointF(0, 0), m_image);
    painter.restore();

    const QRectF frame = view.mapRect(m_frame);
    QPainterPath veil;
    veil.addRect(rect());
    veil.addRect(frame);
    // The frame area lies in both rectangles, so the odd-even rule leaves it uncovered and only
    // the surroundings are veiled.
    veil.setFillRule(Qt::OddEvenFill);
    painter.fillPath(veil, m_pressed ? m_settings.veilPressed : m_settings.veil);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_settings.lineColor, m_settings.lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    const double length = m_settings.handleSize.width();
    const double thick = m_settings.handleSize.height();
    const QColor handle = m_settings.handleColor;
    // two bars along the frame's edges at each corner, inside the frame
    const auto corner = [&](QPointF at, bool right, bool bottom) {
        painter.fillRect(
            QRectF(
                right ? at.x() - length : at.x(), bottom ? at.y() - thick : at.y(), length, thick),
            handle);
        painter.fillRect(
            QRectF(
                right ? at.x() - thick : at.x(), bottom ? at.y() - length : at.y(), thick, length),
            handle);
    };
    corner(frame.topLeft(), false, false);
    corner(frame.topRight(), true, false);
    corner(frame.bottomLeft(), false, true);
    corner(frame.bottomRight(), true, true);
    if (m_focusRing && hasFocus()) {
        painter.setPen(QPen(handle, 2));
        painter.drawRect(frame.adjusted(-3, -3, 3, 3));
    }
}

// Returns a mask of the edges within reach of a widget point, Inside for the body of the frame, or
// None. Distances are taken on screen, so the grab zone does not change with the zoom: a
// grabDistance of 20 reaches 10 pixels to either side of an edge. Left and top are tested first
// and win when the frame is so small that both sides are in reach.
int CropEditor::edgesAt(const QPointF &point) const
{
    const QRectF frame = pictureToWidget().mapRect(m_frame);
    const double reach = m_settings.grabDistance / 2.0;
    if (!frame.adjusted(-reach, -reach, reach, reach).contains(point))
        return None;
    int edges = None;
    if (std::abs(point.x() - frame.left()) <= reach)
        edges |= Left;
    else if (std::abs(point.x() - frame.right()) <= reach)
        edges |= Right;
    if (std::abs(point.y() - frame.top()) <= reach)
        edges |= Top;
    else if (std::abs(point.y() - frame.bottom()) <= reach)
        edges |= Bottom;
    if (edges == None && frame.contains(point))
        edges = Inside;
    return edges;
}

void CropEditor::mousePressEvent(QMouseEvent *event)
{
    if (m_image.isNull() || event->button() != Qt::LeftButton)
        return;
    // a new gesture takes the view where it is
    stopSettling();
    m_frameDragged = false;
    m_dragEdges = edgesAt(event->position());
    m_dragStart = event->position();
    // Each move is worked out from this frame and the press point, not from the previous move, so
    // limits met on the way leave no trace once the pointer comes back.
    m_frameAtDrag = m_frame;
    m_pressed = true;
    update();
}

void CropEditor::mouseMoveEvent(QMouseEvent *event)
{
    // With no drag under way, a move only picks the cursor for what a press here would grab.
    if (!m_pressed) {
        const int edges = edgesAt(event->position());
        if (edges == Inside)
            setCursor(Qt::SizeAllCursor);
        else if (edges == (Left | Top) || edges == (Right | Bottom))
            setCursor(Qt::SizeFDiagCursor);
        else if (edges == (Right | Top) || edges == (Left | Bottom))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Left | Right))
            setCursor(Qt::SizeHorCursor);
        else if (edges & (Top | Bottom))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    dragTo(event->position());
}

void CropEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        // Takes in the last position while the drag state is still set; clearing m_dragEdges first
        // would make this call do nothing.
        dragTo(event->position());
        m_pressed = false;
        m_dragEdges = None;
        if (m_frameDragged)
            startSettling();
        update();
    }
}

void CropEditor::dragTo(const QPointF &point)
{
    if (m_dragEdges == None)
        return;
    const QTransform view = pictureToWidget();
    // The view scales both axes alike and does not rotate, so this one entry is the whole scale.
    const double scale = view.m11();
    if (scale <= 0)
        return;
    const QPointF delta = (point - m_dragStart) / scale;
    const QRectF bounds(QPointF(0, 0), turnedSize());
    // The least size is fixed on screen, so at scale 0.5 it is 32 picture pixels. The limits below
    // stop an edge there instead of letting it cross the opposite one.
    const double smallest = kSmallestFrame / scale;
    QRectF frame = m_frameAtDrag;
    if (m_dragEdges == Inside) {
        frame.translate(delta);
        m_frame = fitInside(frame, bounds, std::nullopt);
    } else {
        if (m_dragEdges & Left)
            frame.setLeft(std::min(frame.left() + delta.x(), frame.right() - smallest));
        if (m_dragEdges & Right)
            frame.setRight(std::max(frame.right() + delta.x(), frame.left() + smallest));
        if (m_dragEdges & Top)
            frame.setTop(std::min(frame.top() + delta.y(), frame.bottom() - smallest));
        if (m_dragEdges & Bottom)
            frame.setBottom(std::max(frame.bottom() + delta.y(), frame.top() + smallest));
        if (const auto r = ratio()) {
            // the dragged side leads; the other follows around the fixed corner or centre
            const bool horizontal = m_dragEdges & (Left | Right);
            const bool vertical = m_dragEdges & (Top | Bottom);
            // At a corner the larger demand wins. With ratio 2, a drag to 300x100 becomes 300x150,
            // because 300/2 is at least 100, while 300x200 becomes 400x200.
            QSizeF size = frame.size();
            if (horizontal && (!vertical || size.width() / *r >= size.height()))
                size.setHeight(size.width() / *r);
            else
                size.setWidth(size.height() * *r);
            const QRectF before = m_frameAtDrag;
            QRectF sized(QPointF(0, 0), size);
            // Centred first, then each dragged edge pins the opposite one. A drag of one side
            // alone thus grows evenly along the other axis.
            sized.moveCenter(before.center());
            if (m_dragEdges & Left)
                sized.moveRight(before.right());
            if (m_dragEdges & Right)
                sized.moveLeft(before.left());
            if (m_dragEdges & Top)
                sized.moveBottom(before.bottom());
            if (m_dragEdges & Bottom)
                sized.moveTop(before.top());
            frame = sized;
        }
        m_frame = fitInside(frame, bounds, ratio());
    }
    // Once set it stays set for the gesture, so a drag that ends where it began still settles the
    // view.
    m_frameDragged = m_frameDragged || m_frame != m_frameAtDrag;
    update();
    Q_EMIT changed();
}

void CropEditor::wheelEvent(QWheelEvent *event)
{
    if (m_image.isNull())
        return;
    stopSettling();
    // A usual wheel notch is 120 units, and fractions from finer devices count in proportion. Two
    // notches zoom by 1.1*1.1 = 1.21.
    double steps = event->angleDelta().y() / 120.0;
    if (m_settings.reverseWheelZoom)
        steps = -steps;
    const double zoom = std::clamp(m_zoom * std::pow(kWheelStep, steps), 1.0, m_settings.maxZoom);
    // the point under the pointer stays where it is
    const QPointF fromCentre = event->position() - area().center();
    // Needs the old m_zoom, so it runs before that is replaced. With no pan and the pointer 100
    // right of the centre, going from 1 to 1.1 would push the point to 110; the pan becomes -10
    // and holds it at 100.
    m_pan = fromCentre - (fromCentre - m_pan) * (zoom / m_zoom);
    // At zoom 1 the whole picture fits, so it goes back to the middle.
    if (zoom <= 1.0)
        m_pan = {};
    m_zoom = zoom;
    update();
    event->accept();
}

void CropEditor::keyPressEvent(QKeyEvent *event)
{
    QPointF direction;
    switch (event->key()) {
    case Qt::Key_Left:
        direction = {-1, 0};
        break;
    case Qt::Key_Right:
        direction = {1, 0};
        break;
    case Qt::Key_Up:
        direction = {0, -1};
        break;
    case Qt::Key_Down:
        direction = {0, 1};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrow keys can carry the keypad modifier, which must not count as a combination here.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // While the mouse drags, a key would overwrite the drag's start and frame, so it is passed on,
    // like combinations other than Shift.
    if (m_image.isNull() || m_pressed || (modifiers & ~Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // a key is a drag of the frame, or of its right or bottom edge, by a step
    stopSettling();
    m_dragEdges = modifiers & Qt::ShiftModifier ? (direction.x() != 0 ? Right : Bottom) : Inside;
    // Starting from zero makes the step itself the distance: 10 widget pixels at scale 2 move the
    // frame by 5 picture pixels.
    m_dragStart = {};
    m_frameAtDrag = m_frame;
    m_frameDragged = false;
    dragTo(direction * kKeyStep);
    m_dragEdges = None;
    if (m_frameDragged)
        startSettling();
    event->accept();
}

void CropEditor::focusInEvent(QFocusEvent *event)
{
    // The ring is for focus reached by Tab or Shift+Tab; a click gives focus without it.
    m_focusRing =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void CropEditor::focusOutEvent(QFocusEvent *event)
{
    m_focusRing = false;
    update();
    QWidget::focusOutEvent(event);
}

void CropEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // keyed by its size: a new size starts afresh
    if (!m_image.isNull())
        reset();
}

} // namespace dazz
