// The stand-in under many devices: long polls and idle sockets must not hold up others.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <httplib.h>
#include <sys/resource.h>

#include "account_api.h"
#include "backend_fixture.h"
#include "connection_pool.h"
#include "raw_socket.h"

using namespace dazz::backend;
using namespace std::chrono_literals;
using dazz::test::AccountApi;
using dazz::test::BackendFixture;
using dazz::test::RawSocket;

namespace {

constexpr int kStreamingClients = 100;
constexpr int kIdleSockets = 200;
// The goal is one second; the slack keeps a loaded sanitizer build on two cores green, while
// the old failure (waiting for a 5 s read time-out or a 25 s long poll) still shows.
constexpr auto kAnswerWithin = 3s;

TEST(ServerLoadTest, UploadsAndHealthAnswerWhileManyDevicesStreamAndSocketsIdle)
{
    BackendFixture backend;
    AccountApi api(backend);
    const std::string streamer = api.signUp("streams@example.com").idToken;
    const std::string uploader = api.signUp("uploads@example.com").idToken;
    // one change, so that checkpoint 1 is current and every stream waits in its long poll
    ASSERT_EQ(
        api.post("/api/sync/upload",
                 streamer,
                 {{"batch",
                   {{{"op", "PUT"}, {"table", "tags"}, {"id", "t"}, {"data", Json::object()}}}}})
            .status,
        200);

    std::vector<std::unique_ptr<RawSocket>> streams;
    const std::string request = "GET /api/sync/stream?checkpoint=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Authorization: Bearer "
                                + streamer + "\r\n\r\n";
    for (int i = 0; i < kStreamingClients; ++i) {
        streams.push_back(std::make_unique<RawSocket>(backend.port()));
        ASSERT_TRUE(streams.back()->connected() && streams.back()->send(request));
    }
    // all of them are served at once: each has its answer's head and is holding
    for (auto &stream : streams)
        ASSERT_TRUE(stream->waitFor("\r\n\r\n", 20s)) << "a stream was not served";
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < kIdleSockets; ++i) {
        idle.push_back(std::make_unique<RawSocket>(backend.port()));
        ASSERT_TRUE(idle.back()->connected());
    }

    httplib::Client client("127.0.0.1", backend.port());
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    const httplib::Headers auth{{"Authorization", "Bearer " + uploader}};
    // shorter than the server's read time-out, so the idle sockets stay open throughout
    const auto end = std::chrono::steady_clock::now() + 3s;
    int round = 0;
    do {
        SCOPED_TRACE(round);
        const Json batch{{"batch",
                          {{{"op", "PUT"},
                            {"table", "tags"},
                            {"id", "u" + std::to_string(round)},
                            {"data", Json::object()}}}}};
        auto started = std::chrono::steady_clock::now();
        const auto upload = client.Post("/api/sync/upload", auth, batch.dump(), "application/json");
        EXPECT_LT(std::chrono::steady_clock::now() - started, kAnswerWithin);
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->status, 200);
        started = std::chrono::steady_clock::now();
        const auto health = client.Get("/health");
        EXPECT_LT(std::chrono::steady_clock::now() - started, kAnswerWithin);
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 200);
        ++round;
    } while (std::chrono::steady_clock::now() < end);
    EXPECT_GT(round, 1);
}

// More connections than the server has request workers, each sending one header line every
// 3 s: every head is cut at its deadline (10 s) and /health answers throughout. Real time:
// the attack is made of real seconds.
TEST(ServerLoadTest, HealthAnswersWhileSixHundredConnectionsTrickleTheirHeads)
{
    constexpr int kTricklers = 600;
    constexpr auto kRun = 30s;
    constexpr auto kLineEvery = 3s;
    // the test holds both ends of every connection
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4 * kTricklers && files.rlim_max >= 4 * kTricklers) {
        files.rlim_cur = 4 * kTricklers;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    BackendFixture backend;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + kRun;

    std::atomic<int> cuts = 0;
    std::atomic<int> answered = 0;
    std::atomic<int> opened = 0;
    std::thread tricklers([&] {
        std::vector<std::unique_ptr<RawSocket>> sockets;
        const auto open = [&] {
            auto socket = std::make_unique<RawSocket>(backend.port());
            ++opened;
            socket->send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            return socket;
        };
        for (int i = 0; i < kTricklers; ++i)
            sockets.push_back(open());
        int line = 0;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(kLineEvery);
            ++line;
            for (auto &socket : sockets) {
                // a cut connection is replaced, so that 600 trickle the whole time
                if (socket->waitForClose(1ms)) {
                    if (socket->received().find("HTTP/1.1") != std::string::npos)
                        ++answered;
                    ++cuts;
                    socket = open();
                } else {
                    socket->send("X-Trickle-" + std::to_string(line) + ": 1\r\n");
                }
            }
        }
    });

    httplib::Client client("127.0.0.1", backend.port());
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    int rounds = 0;
    std::chrono::steady_clock::duration slowest{};
    while (std::chrono::steady_clock::now() < end) {
        SCOPED_TRACE(rounds);
        const auto started = std::chrono::steady_clock::now();
        const auto health = client.Get("/health");
        const auto took = std::chrono::steady_clock::now() - started;
        slowest = std::max(slowest, took);
        ASSERT_TRUE(health) << httplib::to_string(health.error());
        EXPECT_EQ(health->status, 200);
        EXPECT_LT(took, kAnswerWithin);
        ++rounds;
        std::this_thread::sleep_for(100ms);
    }
    tricklers.join();
    RecordProperty(
        "slowest_health_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
    EXPECT_GT(rounds, 100);
    // every first connection was cut by its head's deadline, none was answered
    EXPECT_GE(cuts, kTricklers);
    EXPECT_EQ(answered, 0);
}

TEST(ConnectionPoolTest, ConnectionsOverTheLimitAreMarkedAndStillServed)
{
    ConnectionPool pool(2, 1);
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    std::vector<bool> overLimit;
    for (int i = 0; i < 3; ++i) {
        pool.enqueue([&] {
            std::unique_lock lock(mutex);
            overLimit.push_back(ConnectionPool::servingOverLimit());
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return overLimit.size() == 3; }))
            << "a connection waited for another to end";
        release = true;
        changed.notify_all();
    }
    pool.shutdown();
    EXPECT_EQ(std::count(overLimit.begin(), overLimit.end(), true), 1);
    EXPECT_FALSE(ConnectionPool::servingOverLimit());
}

} // namespace
