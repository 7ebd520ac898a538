/*
 * Times the trip from 200 photos in the file cache to pixmaps for a grid of tiles, and notes the
 * longest single event the UI thread had to handle on the way. A stub HTTP client hands out one
 * generated JPEG, which fills the file cache once before the timed loop. Each iteration then
 * builds a new image cache, model and view, asks for every picture and pumps the event loop until
 * as many ready signals have come. The application object keeps the longest event in fields shared
 * through g_app, which have to be reset before each phase and read straight after it.
 */
#include <algorithm>
#include <chrono>
#include <random>

#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include "desktop/photos/photo_tiles.h"
#include "services/photos/app_image_cache.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/http_client.h"
#include "widgets/photo_image_cache.h"

using namespace Qt::StringLiterals;

namespace {

// Times every event the UI thread handles, so the longest slice can be reported.
class TimedApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    // An event sent from inside a handler comes through here again, and the outer call's time
    // includes it, so the maximum belongs to the outermost dispatch.
    bool notify(QObject *receiver, QEvent *event) override
    {
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = threadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        longestNs = std::max(longestNs, timer.nsecsElapsed());
        longestCpuNs = std::max(longestCpuNs, threadCpuNs() - cpuStart);
        return handled;
    }

    // The UI thread's own work, which other programs on a loaded machine do not stretch.
    static qint64 threadCpuNs()
    {
        // The clock belongs to the calling thread, so both readings of a pair have to be taken on
        // the same thread. The seconds are widened before the multiplication: 2 s and 500 ns give
        // 2,000,000,500.
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    void restart()
    {
        longestNs = 0;
        longestCpuNs = 0;
    }

    qint64 longestNs = 0;
    qint64 longestCpuNs = 0;
};

// Not owned: it points at the application on main's stack and is set before any benchmark runs,
// since a benchmark function receives nothing but its state.
TimedApplication *g_app = nullptr;

// Answers every request with the same photo, as the photo store would.
class OnePhotoClient final : public dazz::HttpClient
{
public:
    explicit OnePhotoClient(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {}

    QCoro::Task<dazz::HttpResponse> send(dazz::HttpRequest) override
    {
        co_return dazz::HttpResponse{200, {}, m_bytes, {}};
    }

private:
    QByteArray m_bytes;
};

QByteArray photoJpeg()
{
    QImage image(1536, 2048, QImage::Format_RGB32);
    // The fixed seed gives the same pixels, and so the same decoding work, on every run.
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random() % 40);
            // Gradients plus noise of 0 to 39 keep the JPEG from shrinking to flat blocks. At x =
            // 900, y = 700 with noise 10 the colour is (110, 110, 80).
            line[x] = qRgb((x / 9 + noise) % 256, (y / 7 + noise) % 256, (x + y) / 20 % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QString url(int n)
{
    return u"https://cdn.example.com/u/1/photo_%1.jpg"_s.arg(n);
}

// Sleeps between events, so whatever makes done() true has to arrive as an event on this thread.
// If done() already holds, no event is processed.
void pumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// 200 photos already in the file cache, shown as tiles of a 1200 px wide pane: the decode and
// scale to the tile size on workers, the pixmaps made on the UI thread.
void BM_TwoHundredCachedPhotosToTiles(benchmark::State &state)
{
    constexpr int kPhotos = 200;
    // Declared first and so destroyed last, after the cache that keeps its files in this folder.
    QTemporaryDir dir;
    OnePhotoClient client(photoJpeg());
    dazz::ImageCacheSettings settings;
    settings.filesFolder = dir.filePath(u"files"_s);
    settings.indexPath = dir.filePath(u"index.json"_s);
    dazz::AppImageCacheManager files(client, dazz::systemClock(), settings);
    int fetched = 0;
    for (int n = 0; n < kPhotos; ++n) {
        // Captures nothing on purpose: parameters are copied into the coroutine's frame, while
        // captures would stay in the lambda object, which dies at the end of each pass while the
        // fetch may still be suspended.
        auto fetch =
            [](dazz::AppImageCacheManager *cache, QString address, int *count) -> QCoro::Task<> {
            co_await cache->fileFor(std::move(address));
            ++*count;
        };
        dazz::fireAndForget(fetch(&files, url(n), &fetched), u"bench photo fetch"_s);
    }
    // Filling the file cache ends here, before the timed loop, so the fetches are not measured.
    pumpUntil([&] { return fetched == kPhotos; });

    for (auto _ : state) {
        // New in every iteration, so pixmaps made in one round are not there to shorten the next.
        // Building the model and the view is part of the measured time too.
        dazz::PhotoImageCache images(files, u"photos.example.com"_s);
        dazz::PhotoTilesModel model;
        QList<dazz::PhotoTileItem> items;
        for (int n = 0; n < kPhotos; ++n) {
            dazz::PhotoTileItem item;
            item.id = url(n);
            item.source = url(n);
            item.title = u"Day %1"_s.arg(n);
            items.append(item);
        }
        model.setItems(items);
        dazz::PhotoTilesView view(&model, &images);
        view.resize(1200, view.heightForWidth(1200));
        int ready = 0;
        // Connected before the first request, so no ready signal can be missed.
        QObject::connect(&images, &dazz::ImageSource::ready, &view, [&ready] { ++ready; });
        g_app->restart();
        const QSize tile = view.tileRect(0).size().toSize();
        // A 4:3 picture across the tile's full width: a tile 280 wide asks for 280 × 210.
        const QSize picture(tile.width(), tile.width() * 3 / 4);
        // The returned pixmaps are ignored; the count of ready signals tells when the work is
        // over.
        for (int n = 0; n < kPhotos; ++n)
            images.pixmap(url(n), picture, 1.0);
        pumpUntil([&] { return ready == kPhotos; });
        // Nanoseconds to milliseconds. The counters are assigned, not summed, so the report shows
        // the last iteration's values.
        state.counters["longest_ui_slice_ms"] = double(g_app->longestNs) / 1e6;
        state.counters["longest_ui_slice_cpu_ms"] = double(g_app->longestCpuNs) / 1e6;
        // A window's worth of the grid, as the scrolling pane paints it.
        g_app->restart();
        // Paints synchronously, so there is nothing to pump. The counters below hold the longest
        // event sent during the grab, not the length of the call.
        view.grab(QRect(0, 0, 1200, 800));
        state.counters["viewport_paint_ms"] = double(g_app->longestNs) / 1e6;
        state.counters["viewport_paint_cpu_ms"] = double(g_app->longestCpuNs) / 1e6;
    }
}

// Wall-clock time, because the main thread's CPU time would leave out what the workers do.
BENCHMARK(BM_TwoHundredCachedPhotosToTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before the application is constructed, which is when Qt picks its platform
    // plugin. A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
