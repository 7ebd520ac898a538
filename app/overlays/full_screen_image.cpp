/*
 * Shows one photo over the window and lets the user zoom it, pan it or drag it away. Mouse, wheel
 * and pinch handlers change m_zoom, m_pan and m_dismiss and ask for a repaint; photoRect() turns
 * these and the view's size into the box that paintEvent() draws. The pixmap comes from the cache:
 * reload() asks for it on a resize and again when the cache reports this url ready. Closing is
 * only requested by a signal, which showFullScreenImage() ties to popping the route.
 */
#include "overlays/full_screen_image.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "overlays/overlay_route.h"
#include "styles/icons.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kBarHeight = 56;
// One wheel step of 15 degrees in Qt's unit of an eighth of a degree; finer wheels give fractions
// of a notch.
constexpr double kNotch = 120;

} // namespace

FullScreenImage::FullScreenImage(PhotoImageCache &cache,
                                 QString url,
                                 const QString &title,
                                 QWidget *parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_url(std::move(url))
    , m_bar(new QWidget(this))
    , m_title(new QLabel(title, m_bar))
{
    setObjectName(u"fullScreenImage"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_bar->setObjectName(u"fullScreenImageBar"_s);
    auto *back = new QToolButton(m_bar);
    back->setObjectName(u"fullScreenImageBack"_s);
    back->setIcon(QIcon(iconPixmap(u"arrow_back"_s, Qt::white, 24, devicePixelRatioF())));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setToolTip(currentLocalizations().close());
    back->setAccessibleName(currentLocalizations().close());
    connect(back, &QToolButton::clicked, this, &FullScreenImage::closeRequested);
    m_title->setObjectName(u"fullScreenImageTitle"_s);
    m_title->setStyleSheet(u"color: white; font-size: 18px; font-weight: 500;"_s);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(back);
    row->addWidget(m_title, 1);
    // The signal names the url that is ready, so other photos are skipped. The cache is held by
    // reference and must outlive the view.
    connect(&m_cache, &ImageSource::ready, this, [this](const QString &ready) {
        if (ready == m_url)
            reload();
    });
}

QSizeF FullScreenImage::containedSize() const
{
    if (m_photo.isNull())
        return {};
    // In logical pixels: 2000 x 1000 at ratio 2 is 1000 x 500, which fits a view of 800 x 800 as
    // 800 x 400.
    const QSizeF natural = QSizeF(m_photo.size()) / m_photo.devicePixelRatio();
    return natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
}

QRectF FullScreenImage::photoRect() const
{
    const QSizeF shown = containedSize() * m_zoom;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_pan + QPointF(0, m_dismiss);
    return {centre - QPointF(shown.width() / 2, shown.height() / 2), shown};
}

void FullScreenImage::reload()
{
    if (size().isEmpty())
        return;
    // the covering size and a little more: zoomed in, the photo stays sharp
    const QSize wanted = (QSizeF(size()) * 1.1).toSize();
    // When the cache returns no photo the old one stays on screen; the ready signal brings another
    // try.
    if (const auto photo = m_cache.photo(m_url, wanted, devicePixelRatioF(), ImageFit::Cover))
        m_photo = *photo;
    update();
}

void FullScreenImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    reload();
}

void FullScreenImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // the window shows through as the photo is carried away
    const double away = std::min(1.0, std::abs(m_dismiss) / (height() / 2.0 + 1));
    // At height 600 a drag of 150 gives 150 / 301, about half, so the black has alpha 127. The + 1
    // keeps a zero height from dividing by zero.
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * (1.0 - away))));
    if (m_photo.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(photoRect(), m_photo, m_photo.rect());
}

void FullScreenImage::zoomAround(double zoom, QPointF at)
{
    const QSizeF contained = containedSize();
    if (contained.isEmpty())
        return;
    const QSizeF natural = QSizeF(m_photo.size()) / m_photo.devicePixelRatio();
    // For a photo contained as 800 x 400 in a view of 800 x 600 the cover is 1.5, so the zoom ends
    // at 1.65.
    const double cover = std::max(width() / contained.width(), height() / contained.height());
    const double next = FullScreenZoom::forCover(natural.isEmpty() ? 1.0 : cover).clamp(zoom);
    // the point under the pointer stays under it
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0);
    // Must run before m_zoom changes, as it needs the ratio of new to old. With the pointer 100 px
    // right of the centre, no pan and a zoom from 1 to 1.25, x becomes 100 - 100 * 1.25 = -25. At
    // a zoom limit the ratio is 1 and the pan stays.
    m_pan = at - centre - (at - centre - m_pan) * (next / m_zoom);
    m_zoom = next;
    if (m_zoom <= 1.0)
        m_pan = {};
    update();
}

void FullScreenImage::wheelEvent(QWheelEvent *event)
{
    const double notches = event->angleDelta().y() / kNotch;
    // Multiplying lets a notch out undo a notch in: times 1.25, then times 0.8.
    zoomAround(m_zoom * std::pow(1.25, notches), event->position());
    event->accept();
}

bool FullScreenImage::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAround(m_zoom * (1.0 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void FullScreenImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The handlers below only test that this is set, meaning a drag is on; distances come from
    // m_last.
    m_pressed = event->position();
    m_last = event->position();
}

void FullScreenImage::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF step = event->position() - m_last;
    m_last = event->position();
    if (zoomed())
        m_pan += step;
    else
        m_dismiss += step.y();
    update();
}

void FullScreenImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed.reset();
    // Up and down count alike: 119 px springs back, 120 closes. The offset is kept when closing,
    // so the photo does not jump back first.
    if (std::abs(m_dismiss) >= kDismissDistance) {
        Q_EMIT closeRequested();
        return;
    }
    m_dismiss = 0;
    update();
}

OverlayRoute *
showFullScreenImage(QWidget *from, PhotoImageCache &cache, const QString &url, const QString &title)
{
    OverlayLayer *layer = from ? OverlayLayer::root(from) : nullptr;
    if (!layer)
        return nullptr;
    auto *view = new FullScreenImage(cache, url, title);
    auto *route = new OverlayRoute(
        u"fullScreenImage"_s, BarrierRule::Dismiss, view, [](const QSize &area, QWidget &) {
            return QRect(QPoint(), area);
        });
    // The view paints its own black; a coloured barrier would still cover the window when that
    // black fades in a drag.
    route->setBarrierColor(Qt::transparent);
    QObject::connect(view, &FullScreenImage::closeRequested, route, [route] { route->pop(); });
    layer->push(route);
    view->setFocus(Qt::OtherFocusReason);
    return route;
}

} // namespace dazz
