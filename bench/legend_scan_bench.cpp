// Seconds per legend scan of a 12-megapixel camera photo through the stand-in, on an idle
// machine and with every core busy: as the camera took it and as the app sends it (at most
// 2400 px on its long side).
#include <atomic>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QGuiApplication>

#include "backend_context.h"
#include "backend_fixture.h"
#include "json_helpers.h"
#include "legend_pictures.h"
#include "legend_scan_routes.h"

namespace {

using namespace dazz::test;

// Threads that keep every core busy while they live, as other builds on the machine do.
class BusyCores
{
public:
    explicit BusyCores(int threads)
    {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        }
    }

    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop = false;
    std::vector<std::thread> m_threads;
};

// state.range(0): 1 sends the photo as the app does; state.range(1): 1 keeps every core busy
void BM_LegendScanOfACameraPhoto(benchmark::State &state)
{
    BackendFixture backend;
    dazz::backend::setLegendScanHourlyLimit(backend.context(), 1000);
    httplib::Client http("127.0.0.1", backend.port());
    http.set_read_timeout(600);
    const auto signedUp = http.Post("/identitytoolkit/v1/accounts:signUp?key=bench",
                                    R"({"email": "alice@example.com", "password": "secret-1"})",
                                    "application/json");
    if (!signedUp || signedUp->status != 200) {
        state.SkipWithError("no account");
        return;
    }
    const std::string token =
        dazz::backend::Json::parse(signedUp->body).value("idToken", std::string());
    QImage photo = cameraShotOf(renderLegend(shapesLegend()), 3);
    if (state.range(0) == 1)
        photo = photo.scaled(2400, 2400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const std::string jpeg = jpegOf(photo, 85).toStdString();
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    const BusyCores busy(state.range(1) == 1 ? static_cast<int>(std::thread::hardware_concurrency())
                                             : 0);
    for (auto _ : state) {
        const auto result = http.Post("/api/legend-scan?projectId=k&source=file&platform=windows"
                                      "&version=1",
                                      headers,
                                      jpeg,
                                      "image/jpeg");
        if (!result || result->status != 200) {
            state.SkipWithError("the scan failed");
            break;
        }
    }
    state.counters["jpeg_kb"] = static_cast<double>(jpeg.size()) / 1024;
}

BENCHMARK(BM_LegendScanOfACameraPhoto)
    ->ArgNames({"as_sent", "busy"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
