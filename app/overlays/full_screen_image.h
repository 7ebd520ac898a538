#pragma once

#include <algorithm>
#include <optional>

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>

class QLabel;

namespace dazz {

class OverlayRoute;
class PhotoImageCache;

// The zoom of a photo on a screen: 1 shows it whole (contained); it goes out to 0.8 and in
// to 1.1 times the zoom that covers the screen. Pure.
struct FullScreenZoom
{
    double minimum = 0.8;
    double maximum = 1.1;

    // `cover` is the covering zoom relative to the contained one (≥ 1).
    static FullScreenZoom forCover(double cover) { return {0.8, 1.1 * std::max(1.0, cover)}; }

    double clamp(double zoom) const { return std::clamp(zoom, minimum, maximum); }
};

// A photo over the whole window on black, whole at first, zoomed by the wheel (or a pinch)
// around the pointer. Not zoomed, a vertical drag carries it away and shows the window
// through the fading black; let go far enough and the view closes, else it springs back.
// Zoomed, a drag pans it. A top bar holds the back button and the title; Esc closes.
class FullScreenImage final : public QWidget
{
    Q_OBJECT
public:
    // The distance a drag must carry the photo to close the view.
    static constexpr int kDismissDistance = 120;

    FullScreenImage(PhotoImageCache &cache,
                    QString url,
                    const QString &title,
                    QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }

    bool zoomed() const { return m_zoom != 1.0 || !m_pan.isNull(); }

    double dismissOffset() const { return m_dismiss; }

    // The photo's box on the screen now.
    QRectF photoRect() const;

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void zoomAround(double zoom, QPointF at);
    void reload();
    QSizeF containedSize() const;

    PhotoImageCache &m_cache;
    QString m_url;
    QPixmap m_photo;
    QWidget *m_bar;
    QLabel *m_title;
    double m_zoom = 1.0;
    QPointF m_pan;
    double m_dismiss = 0;
    std::optional<QPointF> m_pressed;
    QPointF m_last;
};

// Opens the photo over the whole window of `from`; null when `from` has no overlay layer.
OverlayRoute *showFullScreenImage(QWidget *from,
                                  PhotoImageCache &cache,
                                  const QString &url,
                                  const QString &title);

} // namespace dazz
