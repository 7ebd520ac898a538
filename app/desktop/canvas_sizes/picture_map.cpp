/*
 * Draws the whole picture scaled into a fixed-size widget and turns presses and drags on it into
 * centerViewOn calls on the controller. One factor, mapScale, links the two coordinate systems:
 * painting multiplies picture pixels by it, the mouse handlers divide map positions by it. The
 * controller's changed signal schedules a repaint, which reads the crop and the shown part afresh.
 */
#include "desktop/canvas_sizes/picture_map.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/canvas_sizes_colors.h"

namespace dazz {

namespace {

constexpr double kPictureMapCorner = 6;

} // namespace

PictureMap::PictureMap(CanvasSizesController &controller, QSizeF largest, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_largest(largest)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    connect(&m_controller, &CanvasSizesController::changed, this, qOverload<>(&QWidget::update));
}

void PictureMap::setLargest(QSizeF largest)
{
    if (largest == m_largest)
        return;
    m_largest = largest;
    setFixedSize(sizeHint());
    update();
}

double PictureMap::mapScale() const
{
    const double w = m_controller.pixels().width();
    const double h = m_controller.pixels().height();
    // The smaller ratio makes both sides fit: a 4000 x 3000 picture in a largest size of 200 x 200
    // takes min(0.05, 0.067) = 0.05, a map of 200 x 150. Neither picture side may be zero.
    return std::min(m_largest.width() / w, m_largest.height() / h);
}

QSizeF PictureMap::mapSize() const
{
    const double k = mapScale();
    return {m_controller.pixels().width() * k, m_controller.pixels().height() * k};
}

QSize PictureMap::sizeHint() const
{
    return mapSize().toSize();
}

std::optional<QRectF> PictureMap::frameOn(CanvasSizesController &controller, QSizeF mapSize)
{
    const std::optional<QRectF> shown = controller.shownPictureRect();
    if (!shown)
        return std::nullopt;
    const double k = mapSize.width() / controller.pixels().width();
    // Capping at the map's size after raising to the smallest frame keeps the upper bounds of the
    // clamps below from going negative. At k = 0.05 a shown part 100 wide gives 5, raised to 14;
    // with its centre at map x 2, left would be -5 and becomes 0.
    const double width = std::min(std::max(shown->width() * k, kSmallestFrame), mapSize.width());
    const double height = std::min(std::max(shown->height() * k, kSmallestFrame), mapSize.height());
    const QPointF centre = shown->center() * k;
    const double left = std::clamp(centre.x() - width / 2, 0.0, mapSize.width() - width);
    const double top = std::clamp(centre.y() - height / 2, 0.0, mapSize.height() - height);
    return QRectF(left, top, width, height);
}

void PictureMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = mapSize();
    const QRectF map(QPointF(0, 0), size);
    QPainterPath clip;
    clip.addRoundedRect(map, kPictureMapCorner, kPictureMapCorner);
    painter.setClipPath(clip);
    painter.drawImage(map, m_controller.picture());

    const double k = size.width() / m_controller.pixels().width();
    const CropRect crop = m_controller.cropFor(m_controller.picked());
    const QRectF kept(crop.left * k, crop.top * k, crop.width * k, crop.height * k);
    // Half a pixel of tolerance, so that rounding does not dim a sliver beside a crop that keeps
    // the whole picture.
    if (kept.width() < size.width() - 0.5 || kept.height() < size.height() - 0.5) {
        QPainterPath outside;
        outside.addRect(map);
        // With the path's default odd-even fill, the inner rectangle becomes a hole and stays
        // bright.
        outside.addRect(kept);
        painter.fillPath(outside, QColor::fromRgba(kCanvasMapDim));
        painter.setPen(QPen(QColor::fromRgba(kCanvasMapCropLine), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(kept.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const std::optional<QRectF> frame = frameOn(m_controller, size);
    if (!frame)
        return;
    const QRectF inner = frame->adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Qt::NoBrush);
    // The 4-wide halo goes first; the 2-wide white line on the same path leaves 1 of it showing on
    // either side.
    painter.setPen(QPen(QColor::fromRgba(kCanvasHalo), 4));
    painter.drawRoundedRect(inner, 2, 2);
    painter.setPen(QPen(QColor(Qt::white), 2));
    painter.drawRoundedRect(inner, 2, 2);
}

void PictureMap::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_dragging)
        return; // a second pointer waits until the first lifts
    m_dragging = true;
    const QPointF position = event->position();
    const double scale = mapScale();
    const std::optional<QRectF> shown = m_controller.shownPictureRect();
    const std::optional<QRectF> frame = frameOn(m_controller, mapSize());
    if (shown && frame
        && frame->adjusted(-kGrabMargin, -kGrabMargin, kGrabMargin, kGrabMargin)
               .contains(position)) {
        // Measured from the centre of the shown part, not of the drawn frame, which may be
        // enlarged or pushed in from an edge. A press at x 65 with that centre at 60 keeps 5, so a
        // move to 75 centres the view on 70 without a jump.
        m_grabOffset = position - shown->center() * scale;
        return;
    }
    m_grabOffset = QPointF(0, 0);
    m_controller.centerViewOn(position / scale);
}

void PictureMap::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (m_dragging)
        m_controller.centerViewOn((event->position() - m_grabOffset) / mapScale());
}

void PictureMap::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // buttons() holds what is still down after this release, so the drag lasts until the last
    // button is up.
    if (event->buttons() == Qt::NoButton)
        m_dragging = false;
}

} // namespace dazz
