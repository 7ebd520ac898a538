/*
 * Measures how long the encoder takes to make both renditions of one large JPEG. The picture is
 * generated and written to a temporary folder before the timed loop, and each iteration encodes
 * the same file again. The encoder returns a coroutine task, so a small await helper drives the
 * event loop until the result is there; the application object has to exist before that.
 */
#include <optional>
#include <random>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>

#include "services/photos/photo_encoder.h"

using namespace Qt::StringLiterals;

namespace {

// Created on the first call and shared afterwards. QCoreApplication keeps references to argc and
// argv, which is why they are static as well.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "photos_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

dazz::PhotoRenditions await(QCoro::Task<dazz::PhotoRenditions> task)
{
    std::optional<dazz::PhotoRenditions> result;
    // Takes the task and the output pointer as parameters, so both live in the coroutine's frame.
    // The pointer stays valid because the function does not leave before result is filled.
    auto run = [](QCoro::Task<dazz::PhotoRenditions> t,
                  std::optional<dazz::PhotoRenditions> *out) -> QCoro::Task<> {
        out->emplace(co_await std::move(t));
    };
    auto runner = run(std::move(task), &result);
    QEventLoop loop;
    while (!result)
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    return std::move(*result);
}

// A camera-sized picture with detail everywhere, so the decode and the encode do real work.
QString writeTwelveMegapixelJpeg(const QTemporaryDir &dir)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random() % 48);
            // With noise 20, the pixel at x = 1600, y = 1200 becomes (120, 120, 100).
            line[x] = qRgb((x / 16 + noise) % 256, (y / 12 + noise) % 256, (x + y) / 28 % 256);
        }
    }
    const QString path = dir.filePath(u"camera.jpg"_s);
    image.save(path, "JPEG", 92);
    return path;
}

// Both renditions of a 12-megapixel photo: one decode, two resizes, two JPEG encodes.
void BM_RenditionsOf12Megapixels(benchmark::State &state)
{
    application();
    const QTemporaryDir dir;
    const QString path = writeTwelveMegapixelJpeg(dir);
    const dazz::PhotoEncoder encoder;
    for (auto _ : state) {
        const dazz::PhotoRenditions renditions = await(encoder.encodeRenditions(path));
        // Uses the result, so the compiler cannot drop the work as unused.
        benchmark::DoNotOptimize(renditions.photo.size());
    }
}

BENCHMARK(BM_RenditionsOf12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
