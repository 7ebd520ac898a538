// The drill drawing on a 1920 × 1080 surface over an 813 × 813 grid: the flat paint at the
// whole canvas, 4-pixel and 14-pixel cells, and the sparkling drills' frames.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "desktop/canvas_sizes/drill_grid_painter.h"
#include "desktop/canvas_sizes/drill_shader_program.h"
#include "desktop/canvas_sizes/drill_tiles.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"

namespace {

using namespace dazz;

// Serves as both the column and the row count, since the grid is square.
constexpr int kColumns = 813;
// Counted in device pixels; the logical surface is this divided by the pixel ratio, so each ratio
// fills the same number of pixels.
constexpr QSize kDevice(1920, 1080);

// Built on the first call and shared by reference afterwards, so the benchmarks all draw the same
// cells.
const CanvasGrid &grid()
{
    static const CanvasGrid built = [] {
        DrillGrid g{kColumns, kColumns, QByteArray(qsizetype(kColumns) * kColumns, '\0'), {}};
        // The mask drops whatever overflows 24 bits: i = 0 gives 0x102030, while i = 15 gives
        // 0x1020300, cut to 0x020300.
        for (int i = 0; i < 48; ++i)
            g.colors.append(0x102030U * static_cast<quint32>(i + 1) & 0xFFFFFFU);
        for (int i = 0; i < g.cells.size(); ++i)
            g.cells[i] = static_cast<char>((i / 7 + i / kColumns / 5) % 48);
        // Must come before the return, which moves g away.
        QImage image = drillGridImage(g);
        return CanvasGrid{std::move(g), std::move(image), CropRect{0, 0, kColumns, kColumns}};
    }();
    return built;
}

// The view of the grid (one picture pixel per cell) with cells `cell` logical pixels wide,
// centred; 0 shows the whole canvas.
CanvasView viewFor(QSizeF surface, double cell)
{
    // The view's width is in grid cells: 1920 logical pixels at 4 per cell show 480 columns, and
    // at 14 about 137.
    const double width = cell > 0 ? surface.width() / cell
                                  : wholeViewWidth(QRectF(0, 0, kColumns, kColumns), surface);
    return CanvasView(kColumns / 2.0, kColumns / 2.0, width);
}

QImage target(double ratio)
{
    QImage image(kDevice, QImage::Format_ARGB32_Premultiplied);
    // Makes painters on this image work in logical pixels: at ratio 2 the 1920 × 1080 pixels span
    // 960 × 540 units.
    image.setDevicePixelRatio(ratio);
    return image;
}

void flatPaint(benchmark::State &state, double cell, double ratio)
{
    QImage image = target(ratio);
    const QSizeF surface = QSizeF(kDevice) / ratio;
    const CanvasView view = viewFor(surface, cell);
    const QImage &tile = DrillTiles::shared().square();
    for (auto _ : state) {
        // Scoped to the iteration, because an image takes one active painter at a time; its begin
        // and end are timed too.
        QPainter painter(&image);
        DrillGridPainter::paint(painter, surface, grid(), view, &tile);
    }
}

void sparkleFrame(benchmark::State &state, bool moving, double ratio)
{
    QImage image = target(ratio);
    const QSizeF surface = QSizeF(kDevice) / ratio;
    // One shader serves the whole run, so whatever it keeps between frames carries over.
    DrillShader shader(std::make_shared<const DrillShaderProgram>(
        DrillShaderProgram::parse("ambient 0.58\ndiffuse 0.42\ntable 0.46\nbevel 0.9\n"
                                  "highlight 0.5\nshininess 28\nsparkle_share 0.06\n"
                                  "sparkle_period 2.8\nsparkle_length 0.45\nstar_size 2\n")));
    double time = 0;
    double light = 0;
    for (auto _ : state) {
        // Animation time steps by a sixtieth of a second per frame, however long the frame really
        // took.
        time += 1.0 / 60;
        if (moving)
            light += 0.01; // a pointer move or a pan composes the canvas again
        const DrillUniforms u = DrillUniforms::of(
            surface, grid(), viewFor(surface, 14), ratio, true, QPointF(light, 0.4), time);
        QPainter painter(&image);
        shader.paint(painter, u, grid().image);
    }
}

void BM_FlatWholeCanvas(benchmark::State &state)
{
    flatPaint(state, 0, 1);
}

void BM_FlatFourPixelCells(benchmark::State &state)
{
    flatPaint(state, 4, 1);
}

void BM_FlatFourteenPixelCells(benchmark::State &state)
{
    flatPaint(state, 14, 1);
}

void BM_FlatFourteenPixelCellsRatio2(benchmark::State &state)
{
    // Cells are 14 logical pixels, so 28 device pixels, and about 69 columns fit across.
    flatPaint(state, 14, 2);
}

void BM_SparkleFrameStill(benchmark::State &state)
{
    sparkleFrame(state, false, 1);
}

void BM_SparkleFrameAfterMove(benchmark::State &state)
{
    sparkleFrame(state, true, 1);
}

void BM_SparkleFrameStillRatio2(benchmark::State &state)
{
    sparkleFrame(state, false, 2);
}

void BM_SparkleFrameAfterMoveRatio2(benchmark::State &state)
{
    sparkleFrame(state, true, 2);
}

} // namespace

// Without UseRealTime, the library picks iteration counts from the main thread's processor time.
BENCHMARK(BM_FlatWholeCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFourPixelCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFourteenPixelCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFourteenPixelCellsRatio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparkleFrameStill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparkleFrameAfterMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparkleFrameStillRatio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparkleFrameAfterMoveRatio2)->Unit(benchmark::kMillisecond);
