#pragma once

#include <cmath>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QList>

#include "services/canvas_sizes/canvas_sizes_analytics.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "stepping_animation_driver.h"

namespace dazz::test {

// A columns × rows grid over a picture of the same pixel size, cells coloured from `colors`
// in turn; the view that shows it whole in a pane of `pane` is `wholeView`.
inline CanvasGrid makeGrid(int columns, int rows, const QList<quint32> &colors)
{
    DrillGrid grid{columns, rows, QByteArray(qsizetype(columns) * rows, '\0'), colors};
    for (int i = 0; i < grid.cells.size(); ++i)
        grid.cells[i] = static_cast<char>((i + i / columns) % colors.size());
    QImage image = drillGridImage(grid);
    return CanvasGrid{
        std::move(grid), std::move(image), CropRect{0, 0, double(columns), double(rows)}};
}

// Counts the canvas sizes events by name; the rest of each call is kept as text.
class CountingCanvasAnalytics final : public CanvasSizesAnalytics
{
public:
    QStringList events;

    void canvasSizesSizeChanged(const QString &size, const QString &, bool) override
    {
        events.append(QStringLiteral("size_changed ") + size);
    }

    void canvasSizesSizePicked(const QString &size, const QString &) override
    {
        events.append(QStringLiteral("size_picked ") + size);
    }

    void canvasSizesShapeChanged(const QString &shape) override
    {
        events.append(QStringLiteral("shape_changed ") + shape);
    }

    void canvasSizesCompared() override { events.append(QStringLiteral("compared")); }

    void canvasSizesViewMoved(const QString &how) override
    {
        events.append(QStringLiteral("view_moved ") + how);
    }

    void canvasSizesAction(const QString &action) override
    {
        events.append(QStringLiteral("action ") + action);
    }

    void canvasSizesCloseup(const QString &shape, bool shader) override
    {
        events.append(QStringLiteral("closeup ") + shape
                      + (shader ? QStringLiteral(" shader") : QStringLiteral(" flat")));
    }

    void canvasSizesShaderFailed(const QString &error) override
    {
        events.append(QStringLiteral("shader_failed ") + error);
    }

    void kitPhotoCropped(const QString &from) override
    {
        events.append(QStringLiteral("photo_cropped ") + from);
    }
};

} // namespace dazz::test

namespace dazz::test {

// A picture for people to look at: a sunset-like gradient with a round sun and stripes.
inline QImage samplePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            const double dx = u - 0.62;
            const double dy = v - 0.38;
            const bool sun = dx * dx + dy * dy < 0.03;
            const bool sea = v > 0.62;
            int r = int(250 - 120 * v);
            int g = int(120 + 90 * (1 - v) * u);
            int b = int(90 + 140 * v);
            if (sun) {
                r = 255;
                g = 220;
                b = 90;
            } else if (sea) {
                const bool wave = (int(y + 6 * std::sin(x / 9.0)) / 7) % 2 == 0;
                r = wave ? 40 : 70;
                g = wave ? 90 : 130;
                b = wave ? 150 : 190;
            }
            image.setPixel(x, y, qRgba(r, g, b, 255));
        }
    }
    return image;
}

// A palette of 48 colours spread over hue and lightness, 0xRRGGBB.
inline QList<quint32> samplePalette()
{
    QList<quint32> colors;
    for (int hue = 0; hue < 360; hue += 30) {
        for (const int lightness : {60, 110, 160, 210})
            colors.append(QColor::fromHsl(hue, 200, lightness).rgb() & 0xFFFFFF);
    }
    return colors;
}

} // namespace dazz::test

namespace dazz::test {

// The sample picture as a grid of a canvas of widthMm × heightMm in the sample palette.
inline CanvasGrid
sampleGrid(int width, int height, double widthMm, double heightMm, DrillShape shape)
{
    const QImage picture = samplePicture(width, height);
    PicturePixels pixels(
        QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()),
        width,
        height);
    DrillGrid grid =
        buildDrillGrid(DrillGridRequest{pixels, widthMm, heightMm, shape, samplePalette()});
    QImage image = drillGridImage(grid);
    return CanvasGrid{
        std::move(grid), std::move(image), canvasCrop(width, height, widthMm, heightMm)};
}

} // namespace dazz::test
