/*
 * Turns a picture file into a ready CanvasSizesController. The file is decoded on a background
 * worker, at a reduced size, into an image and a tightly packed RGBA copy of it.
 * canvasSizesControllerFor then waits for the colour set, asks whether the caller is still there,
 * and derives the starting size, unit and drill shape from the kit. A failed read ends in the
 * failed callback and a null controller, while later errors reach the awaiting caller.
 */
#include "services/canvas_sizes/canvas_picture.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <qcorofuture.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "services/feature_flags.h"
#include "sync/sync_errors.h"
#include "utils/background_task.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kLongestSide = 2048;
// Qt refuses pictures over 256 MB by default; photos of large cameras need more while decoding
constexpr int kAllocationLimitMb = 1024;

} // namespace

CanvasPicture readCanvasPicture(const QString &path, QSize largestGrid)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CanvasPictureError(u"Cannot open %1: %2"_s.arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    // This is the size as stored, before the EXIF turn, and setScaledSize works in the same
    // orientation. The returned image may therefore have its sides swapped, so the code below
    // reads them from the image and not from the target.
    const QSize original = reader.size();
    if (original.isValid()) {
        // Only JPEG gets the coarser fractions, because its decoder can produce them directly;
        // other formats just get the 2048 limit.
        const QSize target = reader.format() == "jpeg"
                                 ? canvasPictureDecodeSize(original, largestGrid)
                                 : canvasPictureTargetSize(original);
        if (target != original)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw CanvasPictureError(u"Cannot decode %1: %2"_s.arg(path, reader.errorString()));
    // JPEGs decode to 0xffRRGGBB words: reordered straight into the pixel bytes, which spares
    // a converted copy of the whole picture
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw CanvasPictureError(u"The picture has no pixels"_s);
    const int width = image.width();
    // Widened before multiplying so that the byte count is not computed in int. The buffer can
    // start uninitialized because the loop writes every row in full.
    const auto rowBytes = static_cast<qsizetype>(width) * 4;
    QByteArray rgba(rowBytes * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
        auto *out = reinterpret_cast<uchar *>(rgba.data() + rowBytes * y);
        if (image.format() == QImage::Format_RGBA8888) {
            std::copy_n(image.constScanLine(y), rowBytes, out);
            continue;
        }
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // RGB32 has no meaningful alpha, so 255 is written for it instead of the stored byte.
        const bool opaque = image.format() == QImage::Format_RGB32;
        // QImage::width() is a call into Qt, not inlined, once per pixel otherwise
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = static_cast<uchar>(qRed(line[x]));
            out[1] = static_cast<uchar>(qGreen(line[x]));
            out[2] = static_cast<uchar>(qBlue(line[x]));
            out[3] = opaque ? uchar{255} : static_cast<uchar>(qAlpha(line[x]));
        }
    }
    // Built before the return moves the image away, since its sides are still needed here.
    PicturePixels pixels(std::move(rgba), image.width(), image.height());
    return {std::move(image), std::move(pixels)};
}

QString CanvasPictureError::typeName() const
{
    return u"CanvasPictureError"_s;
}

// A 4000×3000 picture has the factor 0.512 and becomes 2048×1536; an 800×600 one keeps its size
// because the factor stops at 1. The lower bound of 1 matters for very thin pictures: 10000×1
// would otherwise round to a height of 0.
QSize canvasPictureTargetSize(QSize original)
{
    const int w = original.width();
    const int h = original.height();
    const double factor = std::min(1.0, static_cast<double>(kLongestSide) / std::max(w, h));
    return {std::max(1, static_cast<int>(std::round(w * factor))),
            std::max(1, static_cast<int>(std::round(h * factor)))};
}

QSize largestDrillGrid()
{
    // Must cover the upper limits in kitCanvasSize: 80 in is 2032 mm, more than the 2000 mm of 200
    // cm. Square drills have the smaller pitch and so give the larger count, 2032 / 2.5 = 812.8,
    // rounded to 813.
    constexpr double kLongestSideMm = 80 * 25.4;
    const GridSize grid = drillGridSize(DrillShape::Square, kLongestSideMm, kLongestSideMm);
    return {grid.columns, grid.rows};
}

QSize canvasPictureDecodeSize(QSize original, QSize largestGrid)
{
    const QSize limited = canvasPictureTargetSize(original);
    // Compares the grid's longer side with the picture's shorter one, so the result holds however
    // picture and canvas are turned. For a 100×80 grid 400 pixels are needed: a 4000×3000 JPEG
    // gives 500×375 at 1/8, which is too small, and 1000×750 at 1/4, which is taken. The default
    // grid needs 4 × 813 = 3252 pixels, more than the 2048 limit allows, so it ends at the limited
    // size.
    const int needed = kDecodedPixelsPerDrill * std::max(largestGrid.width(), largestGrid.height());
    for (const int denominator : {8, 4, 2}) {
        // the sides JPEG's scaled decoding gives, rounded up
        const QSize scaled((original.width() + denominator - 1) / denominator,
                           (original.height() + denominator - 1) / denominator);
        if (std::min(scaled.width(), scaled.height()) >= needed && scaled.width() <= limited.width()
            && scaled.height() <= limited.height())
            return scaled;
    }
    return limited;
}

QCoro::Task<CanvasPicture> loadCanvasPicture(const QString &path, QSize largestGrid)
{
    // The path is captured by value because the worker may run after the caller's string is gone.
    return runInBackground<CanvasPicture>(
        [path, largestGrid] { return readCanvasPicture(path, largestGrid); });
}

bool canvasSizesEnabled(const std::function<bool(const QString &)> &isOn)
{
    // An empty function counts as the flag being off.
    return isOn && isOn(kCanvasSizesFlag.toString());
}

QCoro::Task<std::unique_ptr<CanvasSizesController>>
canvasSizesControllerFor(QString path,
                         std::optional<CanvasKit> kit,
                         CanvasSizesSources sources,
                         std::function<void()> failed)
{
    // checked in every build: a release build would otherwise call through a null
    if (!sources.colorSet || !sources.analytics)
        throw StateError(u"canvas sizes started without its colour set or analytics"_s);
    // Optional because it is filled inside the try block but used after it.
    std::optional<CanvasPicture> picture;
    try {
        QCoro::Task<CanvasPicture> loading = loadCanvasPicture(path);
        picture = co_await std::move(loading);
    } catch (const std::exception &e) {
        logger().error(u"Reading the picture for the canvas sizes failed: "_s
                       + describeException(e));
        if (failed)
            failed();
        co_return std::unique_ptr<CanvasSizesController>();
    }
    QCoro::Task<QList<quint32>> catalogues = sources.colorSet();
    QList<quint32> colorSet = co_await std::move(catalogues);
    // Asked after both waits, as the caller may go away during either, and before sources.kits is
    // called.
    if (sources.mounted && !sources.mounted())
        co_return std::unique_ptr<CanvasSizesController>(); // the picture is freed with `picture`
    // A kit whose sides are missing or out of range gives no size here; the unit then comes from
    // the other kits, and from an empty list it is cm.
    const std::optional<CanvasSize> kitSize = kit ? kitCanvasSize(*kit) : std::nullopt;
    const SizeMeasureUnit unit =
        kitSize ? kitSize->unit()
                : mostUsedSizeUnit(sources.kits ? sources.kits() : QList<CanvasKit>{});
    const DrillShape shape = kit && kit->roundDrills ? DrillShape::Round : DrillShape::Square;
    co_return std::make_unique<CanvasSizesController>(std::move(colorSet),
                                                      kitSize,
                                                      std::move(picture->pixels),
                                                      std::move(picture->image),
                                                      shape,
                                                      unit,
                                                      *sources.analytics);
}

} // namespace dazz
