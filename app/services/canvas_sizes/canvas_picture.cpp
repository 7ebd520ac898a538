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

CanvasPicture decodePicture(const QString &path)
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
    const QSize original = reader.size();
    if (original.isValid()) {
        const QSize target = canvasPictureTargetSize(original);
        if (target != original)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw CanvasPictureError(u"Cannot decode %1: %2"_s.arg(path, reader.errorString()));
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw CanvasPictureError(u"The picture has no pixels"_s);
    const auto rowBytes = static_cast<qsizetype>(image.width()) * 4;
    QByteArray rgba(rowBytes * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), rowBytes, rgba.data() + rowBytes * y);
    }
    PicturePixels pixels(std::move(rgba), image.width(), image.height());
    return {std::move(image), std::move(pixels)};
}

} // namespace

QString CanvasPictureError::typeName() const
{
    return u"CanvasPictureError"_s;
}

QSize canvasPictureTargetSize(QSize original)
{
    const int w = original.width();
    const int h = original.height();
    const double factor = std::min(1.0, static_cast<double>(kLongestSide) / std::max(w, h));
    return {std::max(1, static_cast<int>(std::round(w * factor))),
            std::max(1, static_cast<int>(std::round(h * factor)))};
}

QCoro::Task<CanvasPicture> loadCanvasPicture(const QString &path)
{
    return runInBackground<CanvasPicture>([path] { return decodePicture(path); });
}

bool canvasSizesEnabled(const std::function<bool(const QString &)> &isOn)
{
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
    if (sources.mounted && !sources.mounted())
        co_return std::unique_ptr<CanvasSizesController>(); // the picture is freed with `picture`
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
