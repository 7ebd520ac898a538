#pragma once

#include <QPointer>
#include <QWidget>

#include "widgets/photo_image_cache.h"

namespace dazz {

// Draws a picture scaled into `target` by `fit`, centred, clipped to the target.
void drawFittedPixmap(QPainter &painter, const QRectF &target, const QPixmap &pixmap, ImageFit fit);

// The small picture of a stored photo: its thumbnail, else the photo, filling the widget by
// `fit`; a placeholder box in the strongest surface tint while loading and an image icon when
// neither loads. Repaints when the cache has the picture. UI thread; the cache must outlive it
// (a null cache shows the placeholder).
class PhotoThumbnail final : public QWidget
{
    Q_OBJECT
public:
    PhotoThumbnail(PhotoImageCache *cache,
                   QString url,
                   ImageFit fit = ImageFit::Cover,
                   QWidget *parent = nullptr);

    const QString &url() const { return m_url; }

    void setUrl(const QString &url);
    // Loading, shown, or failed (both the thumbnail and the photo).
    PhotoImageCache::LoadState loadState();
    // Rounds the picture's corners (and the placeholder's); 0 draws them square.
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<PhotoImageCache> m_cache;
    QString m_url;
    ImageFit m_fit;
    qreal m_radius = 0;
};

} // namespace dazz
