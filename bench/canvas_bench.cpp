#include <algorithm>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include <QFile>

#include "services/canvas_sizes/canvas_picture.h"
#include "services/canvas_sizes/drill_grid.h"
#include "services/color_codes_service.h"

namespace {

// A photo-like 2048 × 1536 picture: smooth colour fields with fine noise, so that nearly every
// drill of a large grid has a colour of its own (the slow case for clustering).
const dazz::PicturePixels &smoothPicture()
{
    static const dazz::PicturePixels pixels = [] {
        constexpr int width = 2048;
        constexpr int height = 1536;
        std::mt19937 random(42);
        std::uniform_int_distribution<int> noise(-12, 12);
        QByteArray bytes(static_cast<qsizetype>(width) * height * 4, Qt::Uninitialized);
        auto *out = reinterpret_cast<uchar *>(bytes.data());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double u = static_cast<double>(x) / width;
                const double v = static_cast<double>(y) / height;
                const int base[3] = {static_cast<int>(128 + 110 * std::sin(6 * u + 2 * v)),
                                     static_cast<int>(128 + 100 * std::cos(5 * v - 3 * u)),
                                     static_cast<int>(128 + 90 * std::sin(9 * u * v + 1))};
                for (const int channel : base)
                    *out++ = static_cast<uchar>(std::clamp(channel + noise(random), 0, 255));
                *out++ = 255;
            }
        }
        return dazz::PicturePixels(bytes, width, height);
    }();
    return pixels;
}

// The 2048 × 1536 photograph the tests use, as a file and decoded whole.
const QString kPhotoFile = QStringLiteral(DAZZ_TEST_DATA "/colorful_cups.jpg");

const dazz::PicturePixels &photo()
{
    static const dazz::PicturePixels pixels =
        dazz::readCanvasPicture(kPhotoFile, dazz::largestDrillGrid()).pixels;
    return pixels;
}

// The DMC colours the app reduces every grid to.
const QList<quint32> &colorSet()
{
    static const QList<quint32> set = [] {
        QFile file(QStringLiteral(DAZZ_ASSETS_DIR "/res/dmc_colors.csv"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no DMC table");
        QList<quint32> colors;
        for (const auto &item : dazz::processColorsFileString(QString::fromUtf8(file.readAll()))) {
            if (item.color)
                colors.append(*item.color & 0xFFFFFF);
        }
        return colors;
    }();
    return set;
}

const char *threadsLabel(std::int64_t threads)
{
    if (threads == 0)
        return "free cores";
    return threads == 1 ? "1 thread" : "8 threads";
}

// The grid step alone, from decoded pixels.
void buildGrid(benchmark::State &state, const dazz::PicturePixels &pixels)
{
    const auto sideMm = static_cast<double>(state.range(0));
    const auto otherMm = static_cast<double>(state.range(1));
    const dazz::DrillGridRequest request{
        pixels, sideMm, otherMm, dazz::DrillShape::Square, colorSet()};
    const dazz::DrillGridOptions options{static_cast<int>(state.range(2)), {}};
    for (auto _ : state) {
        dazz::DrillGrid grid = dazz::buildDrillGrid(request, options);
        benchmark::DoNotOptimize(grid.cells.data());
    }
    state.SetLabel(threadsLabel(state.range(2)));
}

void gridOfSmoothPicture(benchmark::State &state)
{
    buildGrid(state, smoothPicture());
}

void gridOfPhoto(benchmark::State &state)
{
    buildGrid(state, photo());
}

// The whole job from the JPEG file: read and decode it for the grid, then build the grid.
// range(3) 1: decoded for that grid alone; 0: for the largest grid any size can have, as the
// canvas sizes screens do since they may still be asked for any size.
void gridFromPhotoFile(benchmark::State &state)
{
    const auto sideMm = static_cast<double>(state.range(0));
    const auto otherMm = static_cast<double>(state.range(1));
    const dazz::DrillGridOptions options{static_cast<int>(state.range(2)), {}};
    const dazz::GridSize size = dazz::drillGridSize(dazz::DrillShape::Square, sideMm, otherMm);
    const QSize needed =
        state.range(3) == 1 ? QSize(size.columns, size.rows) : dazz::largestDrillGrid();
    for (auto _ : state) {
        const dazz::CanvasPicture picture = dazz::readCanvasPicture(kPhotoFile, needed);
        const dazz::DrillGridRequest request{
            picture.pixels, sideMm, otherMm, dazz::DrillShape::Square, colorSet()};
        dazz::DrillGrid grid = dazz::buildDrillGrid(request, options);
        benchmark::DoNotOptimize(grid.cells.data());
    }
    state.SetLabel(std::string(threadsLabel(state.range(2)))
                   + (state.range(3) == 1 ? ", decoded for this grid" : ", decoded for any"));
}

// 40 × 30 cm (120 × 160 drills turned like the landscape picture) and 80 × 80 inch
// (813 × 813); threads 1 = single thread, 0 = the cores free when a build starts, 8 = eight
// threads whatever else runs.
void gridSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgNames({"w_mm", "h_mm", "threads"})
        ->Args({400, 300, 1})
        ->Args({400, 300, 0})
        ->Args({400, 300, 8})
        ->Args({2032, 2032, 1})
        ->Args({2032, 2032, 0})
        ->Args({2032, 2032, 8})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

BENCHMARK(gridOfSmoothPicture)->Apply(gridSizes);
BENCHMARK(gridOfPhoto)->Apply(gridSizes);

BENCHMARK(gridFromPhotoFile)
    ->ArgNames({"w_mm", "h_mm", "threads", "own"})
    ->Args({400, 300, 1, 1})
    ->Args({400, 300, 0, 1})
    ->Args({400, 300, 1, 0})
    ->Args({400, 300, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
