/*
 * Asks the photo cache for two versions of one photo, fitted and covering, and keeps them as
 * pixmaps for paintEvent(). The pictures are set in refresh(), which runs on a new URL, on a
 * resize and when the cache reports this URL ready or failed, so a photo not yet there is simply
 * asked for again. The blur is computed there and not while painting. blurredImage() and boxPass()
 * do the pixel work on a plain byte buffer of four channels.
 */
#include "widgets/blurred_fill_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>

#include "styles/icons.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/photo_image_cache.h"

namespace dazz {

namespace {

constexpr double kSigma = 20;
constexpr int kErrorIconSize = 48;
// the cover copy is blurred small: a blur this wide loses nothing to the smaller picture
constexpr int kBlurScale = 4;

// One box pass of `radius` along rows (or columns), each channel, edges held.
void boxPass(std::vector<std::uint8_t> &pixels, int width, int height, int radius, bool rows)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    // Bytes from one pixel of the line to the next: neighbours in a row are 4 apart, in a column a
    // whole row apart.
    const int step = rows ? 4 : 4 * width;
    // Results gather here and are copied back after all four channels, because at() must go on
    // reading the unblurred line.
    std::vector<std::uint8_t> line(std::size_t(length) * 4);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        std::uint8_t *start =
            pixels.data() + (rows ? std::size_t(l) * width * 4 : std::size_t(l) * 4);
        for (int c = 0; c < 4; ++c) {
            // Indexes past either end read the end pixel, so the window keeps its full size at the
            // borders and the picture does not darken there.
            const auto at = [&](int i) {
                return int(start[std::clamp(i, 0, length - 1) * step + c]);
            };
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i);
            for (int i = 0; i < length; ++i) {
                line[std::size_t(i) * 4 + c] = std::uint8_t(sum / window);
                // Slides the window by one pixel, so the cost does not grow with the radius. With
                // radius 1 and values 10, 20, 30 the first sum is 10+10+20=40; adding 30 and
                // dropping 10 gives 60, the sum around 20.
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
        for (int i = 0; i < length; ++i) {
            for (int c = 0; c < 4; ++c)
                start[i * step + c] = line[std::size_t(i) * 4 + c];
        }
    }
}

} // namespace

QImage blurredImage(const QImage &image, double sigma)
{
    if (image.isNull() || sigma <= 0)
        return image;
    // Premultiplied colour keeps transparent pixels from tinting their neighbours when averaged,
    // and gives the four bytes a pixel that boxPass() counts on.
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        std::copy_n(source.constScanLine(y), width * 4, pixels.data() + std::size_t(y) * width * 4);
    // three boxes of this width make a Gaussian of sigma
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    // A sigma of 5 gives (sqrt(101)-1)/2 = 4.52, rounded to radius 5, a window of 11 pixels.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(pixels, width, height, radius, true);
        boxPass(pixels, width, height, radius, false);
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + std::size_t(y) * width * 4, width * 4, out.scanLine(y));
    return out;
}

BlurredFillImage::BlurredFillImage(PhotoImageCache &cache, QWidget *parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_spinner(new DesktopButtonSpinner(this))
{
    setObjectName(QStringLiteral("blurredFillImage"));
    QPalette light = m_spinner->palette();
    light.setColor(QPalette::ButtonText, Qt::white);
    m_spinner->setPalette(light);
    m_spinner->hide();
    // The cache is shared, so its signals also tell of photos shown elsewhere; other URLs are
    // passed over.
    connect(&m_cache, &ImageSource::ready, this, [this](const QString &url) {
        if (url == m_url)
            refresh();
    });
    connect(&m_cache, &PhotoImageCache::failed, this, [this](const QString &url) {
        if (url == m_url)
            refresh();
    });
}

void BlurredFillImage::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    refresh();
}

void BlurredFillImage::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void BlurredFillImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void BlurredFillImage::refresh()
{
    // Dropped first, so that no picture of an earlier URL or size stays when the cache has none
    // for the new one.
    m_contained = {};
    m_blurred = {};
    m_failed = false;
    if (!m_url.isEmpty() && !size().isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        const auto contained = m_cache.photo(m_url, size(), ratio, ImageFit::Contain);
        const auto cover = m_cache.photo(m_url, size(), ratio, ImageFit::Cover);
        if (contained)
            m_contained = *contained;
        if (cover) {
            const QImage small = cover->toImage().scaled(
                cover->size() / kBlurScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The sigma shrinks with the picture: 20/4 = 5 on the quarter-size copy looks like 20
            // on the full one.
            m_blurred = QPixmap::fromImage(blurredImage(small, kSigma / kBlurScale));
        }
        // The fitted version alone decides between spinner and error mark; a missing cover only
        // leaves the fill colour behind it.
        m_failed = m_cache.photoState(m_url, size(), ratio, ImageFit::Contain)
                   == PhotoImageCache::LoadState::Failed;
    }
    const bool loading = !m_url.isEmpty() && m_contained.isNull() && !m_failed;
    m_spinner->setVisible(loading);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    update();
}

void BlurredFillImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), m_fill);
    if (!m_blurred.isNull()) {
        // the blurred cover, covering the box, darkened
        const QSizeF cover =
            QSizeF(m_blurred.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2),
                            cover);
        painter.drawPixmap(target, m_blurred, m_blurred.rect());
        // Black at 77/255, about 30 percent, over the blurred copy only; the whole photo is drawn
        // after it.
        painter.fillRect(rect(), QColor(0, 0, 0, 77));
    }
    if (!m_contained.isNull()) {
        // From device pixels to widget units: a pixmap 800 wide at ratio 2 takes up 400.
        const QSizeF shown = QSizeF(m_contained.size()) / m_contained.devicePixelRatio();
        painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                           m_contained);
    } else if (m_failed) {
        const QPixmap mark =
            iconPixmap(QStringLiteral("error"), Qt::white, kErrorIconSize, devicePixelRatioF());
        painter.drawPixmap((width() - kErrorIconSize) / 2, (height() - kErrorIconSize) / 2, mark);
    }
}

} // namespace dazz
