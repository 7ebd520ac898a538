#include <algorithm>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "services/canvas_sizes/drill_grid.h"

namespace {

// A photo-like 2048 × 1536 picture: smooth colour fields with fine noise, so that nearly every
// drill of a large grid has a colour of its own (the slow case for clustering).
const dazz::PicturePixels &photo()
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

// A fixed spread of 450 colours, the size of the DMC catalogue.
QList<quint32> colorSet()
{
    QList<quint32> set;
    std::mt19937 random(7);
    std::uniform_int_distribution<quint32> color(0, 0xFFFFFF);
    for (int i = 0; i < 450; ++i)
        set.append(color(random));
    return set;
}

void buildGrid(benchmark::State &state)
{
    const auto sideMm = static_cast<double>(state.range(0));
    const auto otherMm = static_cast<double>(state.range(1));
    const dazz::DrillGridRequest request{
        photo(), sideMm, otherMm, dazz::DrillShape::Square, colorSet()};
    const dazz::DrillGridOptions options{static_cast<int>(state.range(2)), {}};
    for (auto _ : state) {
        dazz::DrillGrid grid = dazz::buildDrillGrid(request, options);
        benchmark::DoNotOptimize(grid.cells.data());
    }
    state.SetLabel(state.range(2) == 1 ? "1 thread" : "all cores");
}

// 40 × 30 cm (120 × 160 drills turned like the landscape photo) and 80 × 80 inch (813 × 813);
// threads 1 = single thread, 0 = all cores.
BENCHMARK(buildGrid)
    ->ArgNames({"w_mm", "h_mm", "threads"})
    ->Args({400, 300, 1})
    ->Args({400, 300, 0})
    ->Args({2032, 2032, 1})
    ->Args({2032, 2032, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
