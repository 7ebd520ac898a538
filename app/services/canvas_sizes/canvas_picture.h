#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "services/canvas_sizes/canvas_size.h"
#include "services/canvas_sizes/drill_grid.h"
#include "utils/error.h"

namespace dazz {

class CanvasSizesAnalytics;
class CanvasSizesController;

// A picture file that cannot be read, decoded or has no pixels.
class CanvasPictureError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// A decoded picture and its straight RGBA pixels, at most 2048 pixels on the longer side.
struct CanvasPicture
{
    QImage image;
    PicturePixels pixels;
};

// The decode size of a w × h picture: made smaller to fit 2048 pixels, never larger, never 0.
QSize canvasPictureTargetSize(QSize original);

// The largest grid of drills any canvas size can have (80 × 80 in of square drills).
QSize largestDrillGrid();

// The decode size of a w × h JPEG that only feeds grids up to `largestGrid` drills: the
// smallest of 1/2, 1/4 and 1/8 (which JPEG decodes directly) that still leaves at least
// kDecodedPixelsPerDrill pixels per drill across the shorter side; else the size of
// canvasPictureTargetSize.
QSize canvasPictureDecodeSize(QSize original, QSize largestGrid);
inline constexpr int kDecodedPixelsPerDrill = 4;

// Decodes the picture on the calling thread, shrinking while decoding and following the EXIF
// orientation; a JPEG decodes smaller for a `largestGrid` that needs fewer pixels (see
// canvasPictureDecodeSize). Throws CanvasPictureError.
CanvasPicture readCanvasPicture(const QString &path, QSize largestGrid = largestDrillGrid());

// readCanvasPicture on a background worker.
QCoro::Task<CanvasPicture> loadCanvasPicture(const QString &path,
                                             QSize largestGrid = largestDrillGrid());

// Whether the entry points show (the kCanvasSizesFlag feature flag); false without a flag
// service.
bool canvasSizesEnabled(const std::function<bool(const QString &)> &isOn);

// What making a controller needs besides the picture and the kit.
struct CanvasSizesSources
{
    // waits for the colour catalogues and gives the DMC colour set
    std::function<QCoro::Task<QList<quint32>>()> colorSet;
    // the collection followed by the wishlist, as they are now
    std::function<QList<CanvasKit>()> kits;
    // false once the caller went away
    std::function<bool()> mounted;
    CanvasSizesAnalytics *analytics = nullptr;
};

// A new controller for the picture file, or none when the picture cannot be read (after
// `failed` was called once) or the caller went away. Errors after the picture was read (the
// catalogues) are thrown; so is StateError, before anything is read, when `sources` lacks the
// colour set or the analytics.
QCoro::Task<std::unique_ptr<CanvasSizesController>>
canvasSizesControllerFor(QString path,
                         std::optional<CanvasKit> kit,
                         CanvasSizesSources sources,
                         std::function<void()> failed);

} // namespace dazz
