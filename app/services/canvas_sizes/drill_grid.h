#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include "services/canvas_sizes/canvas_size.h"
#include "utils/error.h"

class QImage;

namespace dazz {

// A build was handed arguments it cannot work with (a wrong byte count, an empty colour set).
class DrillGridArgumentError : public Error
{
public:
    using Error::Error;
    QString typeName() const override;
};

// A build given up because its caller no longer wants the result.
class DrillGridCancelled : public Error
{
public:
    DrillGridCancelled();
    QString typeName() const override;
};

// A decoded picture: straight RGBA, 4 bytes per pixel, rows top to bottom without gaps.
// The bytes are shared between copies and never changed. Throws DrillGridArgumentError when
// the sides are not positive or the byte count does not match them.
class PicturePixels
{
public:
    PicturePixels(QByteArray rgba, int width, int height);

    const QByteArray &rgba() const { return m_rgba; }

    int width() const { return m_width; }

    int height() const { return m_height; }

    bool operator==(const PicturePixels &) const = default;

private:
    QByteArray m_rgba;
    int m_width;
    int m_height;
};

// The part of a picture a canvas shows, in picture pixels (fractions remain).
struct CropRect
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const CropRect &) const = default;
};

// The centred crop of a picture that has the canvas's aspect.
CropRect
canvasCrop(int pictureWidth, int pictureHeight, double canvasWidthMm, double canvasHeightMm);

// The input of one build, copied to its worker.
struct DrillGridRequest
{
    PicturePixels pixels;
    double widthMm = 0; // the size already turned like the picture
    double heightMm = 0;
    DrillShape shape = DrillShape::Square;
    QList<quint32> colorSet; // 0xRRGGBB the drills may take, in a fixed order
};

// One colour per drill. `cells` holds columns × rows indices into `colors`, row by row from
// the top left; `colors` are colour-set entries in colour-set order, each used by some cell,
// at most 64 of them.
struct DrillGrid
{
    int columns = 0;
    int rows = 0;
    QByteArray cells;
    QList<quint32> colors;
    bool operator==(const DrillGrid &) const = default;
};

struct DrillGridOptions
{
    // 0: as many as the grid's size is worth, at most the cores no other work is running on
    // when the build starts
    int threads = 0;
    // when set and turned true, the build stops at its next check with DrillGridCancelled
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

// Builds the grid on the calling thread. Throws DrillGridArgumentError for an empty colour set.
DrillGrid buildDrillGrid(const DrillGridRequest &request, const DrillGridOptions &options = {});

// Builds the grid on a background worker of its own and resumes the caller on its thread
// with the grid or the build's error.
QCoro::Task<DrillGrid> buildDrillGridInBackground(DrillGridRequest request,
                                                  const DrillGridOptions &options = {});

// Four bytes per cell: the cell's colour as R, G, B and an alpha of 255.
QByteArray toRgba(const DrillGrid &grid);
// The grid with one pixel per drill (RGBA, 8 bits per channel).
QImage drillGridImage(const DrillGrid &grid);

} // namespace dazz
