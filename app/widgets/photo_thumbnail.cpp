/*
 * Paints a cached picture, or a placeholder while there is none. Painting itself drives the
 * loading: `paintEvent()` asks the cache, a miss starts the load, and the cache's signal brings
 * the next paint. The URL is the link between them, as the signals carry it and not the widget.
 */
#include "widgets/photo_thumbnail.h"

#include <QPainter>
#include <QPainterPath>

#include "styles/icons.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

// Cover takes the larger ratio: 300×200 in 100×100 is drawn as 150×100, with 25 pixels cut off
// left and right. Unlike the cache's scaling, this may enlarge.
void drawFittedPixmap(QPainter &painter, const QRectF &target, const QPixmap &pixmap, ImageFit fit)
{
    if (pixmap.isNull() || target.isEmpty())
        return;
    const QSizeF source = pixmap.size();
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    const double scale = fit == ImageFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF shown = source * scale;
    const QRectF drawn(target.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    painter.save();
    // Intersecting keeps a clip the caller has set, such as the rounded corners.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(drawn, pixmap, QRectF(QPointF(0, 0), source));
    painter.restore();
}

PhotoThumbnail::PhotoThumbnail(PhotoImageCache *cache, QString url, ImageFit fit, QWidget *parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_url(std::move(url))
    , m_fit(fit)
{
    setObjectName(u"photoThumbnail"_s);
    if (m_cache) {
        // The cache signals for every URL it serves, so the others are ignored.
        const auto repaintFor = [this](const QString &changed) {
            if (changed == m_url)
                update();
        };
        // `ready` is followed by a look-up in the next paint, and `failed` by the icon.
        connect(m_cache, &ImageSource::ready, this, repaintFor);
        connect(m_cache, &PhotoImageCache::failed, this, repaintFor);
    }
}

void PhotoThumbnail::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    update();
}

void PhotoThumbnail::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

// Uses the same size and ratio as the painting, so both ask about the same request.
PhotoImageCache::LoadState PhotoThumbnail::loadState()
{
    if (!m_cache)
        return PhotoImageCache::LoadState::Loading;
    return m_cache->thumbnailState(m_url, size(), devicePixelRatioF());
}

void PhotoThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppTheme &theme = appliedTheme();
    const QRectF box = rect();
    if (m_radius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(box, m_radius, m_radius);
        painter.setClipPath(rounded);
    }
    std::optional<QPixmap> picture;
    // Starts the load when there is nothing yet, so it comes before `loadState()`, which only
    // reports. The cache scales to cover without cropping, so a Contain drawing still has the
    // whole picture.
    if (m_cache && !m_url.isEmpty())
        picture = m_cache->pixmap(m_url, size(), devicePixelRatioF());
    if (picture) {
        drawFittedPixmap(painter, box, *picture, m_fit);
        return;
    }
    painter.fillRect(box, theme.colors.surfaceContainerHighest);
    if (loadState() == PhotoImageCache::LoadState::Failed) {
        // Half the shorter side, at most 32: a 48×40 box gets an icon of 20.
        const int side = std::min(32, std::min(width(), height()) / 2);
        const QPixmap icon =
            iconPixmap(u"broken_image"_s, theme.colors.onSurfaceVariant, side, devicePixelRatioF());
        painter.drawPixmap(
            QRectF(box.center() - QPointF(side / 2.0, side / 2.0), QSizeF(side, side)),
            icon,
            QRectF(icon.rect()));
    }
}

} // namespace dazz
