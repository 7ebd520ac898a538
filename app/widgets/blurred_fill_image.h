#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace dazz {

class DesktopButtonSpinner;
class PhotoImageCache;

// A picture blurred as a Gaussian of `sigma` pixels would (three box passes), by rows and
// columns, edges held. Pure.
QImage blurredImage(const QImage &image, double sigma);

// A photo shown whole over a blurred, darkened copy of itself that covers the box: the fill
// colour while nothing is loaded, a spinner while the photo loads, an error mark when it
// cannot be. Pictures come from the shared photo cache at the shown size. UI thread.
class BlurredFillImage final : public QWidget
{
    Q_OBJECT
public:
    BlurredFillImage(PhotoImageCache &cache, QWidget *parent = nullptr);

    void setUrl(const QString &url);

    const QString &url() const { return m_url; }

    void setFillColor(const QColor &color);

    // Whether the photo is shown (loaded), for the views above it.
    bool hasPicture() const { return !m_contained.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    PhotoImageCache &m_cache;
    QString m_url;
    QColor m_fill;
    QPixmap m_contained;
    QPixmap m_blurred;
    bool m_failed = false;
    DesktopButtonSpinner *m_spinner;
};

} // namespace dazz
