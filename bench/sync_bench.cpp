/*
 * Measures the local database: writing 5,000 kits one statement at a time, writing them in a
 * single transaction, and the delay until a watched query delivers after an update. The database
 * calls are coroutines, so each benchmark first makes sure the application object exists and then
 * blocks on tasks by pumping the event loop. All three fill the table from the same statement and
 * row generator. Every database lives in its own temporary folder and is closed before that folder
 * goes.
 */
#include <chrono>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include "sync/sync_database.h"

using namespace Qt::StringLiterals;

namespace {

// Both the application and its arguments are static because QCoreApplication refers to argc and
// argv for as long as it lives.
QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "sync_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` holds.
template <typename Done>
void pumpUntil(Done done)
{
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// Blocks until the task has finished and moves its value out. The inner coroutine writes through a
// pointer to a local, which holds because this function does not return before the value is there.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto run = [](QCoro::Task<T> t, std::optional<T> *out) -> QCoro::Task<> {
        out->emplace(co_await std::move(t));
    };
    auto runner = run(std::move(task), &result);
    pumpUntil([&] { return result.has_value(); });
    return std::move(*result);
}

// Tasks without a value need their own version, since std::optional cannot hold void; a flag marks
// the end instead.
void awaitVoid(QCoro::Task<> task)
{
    bool done = false;
    auto run = [](QCoro::Task<> t, bool *out) -> QCoro::Task<> {
        co_await std::move(t);
        *out = true;
    };
    auto runner = run(std::move(task), &done);
    pumpUntil([&] { return done; });
}

// The repository's insert: the id and the 30 written columns of a kit.
const QString kInsert =
    u"INSERT OR REPLACE INTO projects (id, imageUrl, projectName, isWishList, dimensions, "
    u"obtainedFrom, obtainedFromUrl, artistName, cost, shippingCost, taxCost, numberOfColors, "
    u"numberOfDrills, drillType, fullOrPartialDrillType, status, dateOrdered, dateReceived, "
    u"dateStarted, dateFinished, dateAbandoned, priceSold, notes, rating, workLogRecords, "
    u"bagsRequired, progressImages, colourIssues, leftovers, tags, currency) VALUES (?, ?, ?, ?, "
    u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;

// The 31 values stand in the order of the columns in kInsert; a column added there needs its value
// at the same position here. Default-constructed values fill columns such as taxCost and
// dateFinished. Every fifth kit is on the wish list, which makes 1,000 of 5,000.
dazz::SqlParams kitRow(int i)
{
    // Padded to five digits, so kit 1 is "kit-00001", the id the watch benchmark updates.
    const QString id = u"kit-%1"_s.arg(i, 5, 10, QLatin1Char('0'));
    return {id,
            u"https://photos.example/%1.jpg"_s.arg(i),
            u"Kit number %1"_s.arg(i),
            i % 5 == 0 ? 1 : 0,
            u"{\"width\":40.0,\"height\":50.0,\"unit\":\"cm\"}"_s,
            u"Shop"_s,
            u"https://shop.example/kit"_s,
            u"Artist"_s,
            19.99,
            4.5,
            dazz::SqlValue(),
            42.0,
            18000.0,
            u"Round"_s,
            u"Full"_s,
            u"started"_s,
            u"2024-01-02T03:04:05.000Z"_s,
            u"2024-01-10T03:04:05.000Z"_s,
            u"2024-02-01T03:04:05.000Z"_s,
            dazz::SqlValue(),
            dazz::SqlValue(),
            dazz::SqlValue(),
            u"Some notes about this kit"_s,
            4.0,
            u"[]"_s,
            u"[{\"drillType\":\"Round\",\"colorId\":\"310\",\"bagsRequired\":2}]"_s,
            u"[]"_s,
            dazz::SqlValue(),
            dazz::SqlValue(),
            u"[\"tag-1\"]"_s,
            dazz::SqlValue()};
}

std::shared_ptr<dazz::SyncDatabase> openDatabase(const QTemporaryDir &dir)
{
    return await(dazz::SyncDatabase::open(dir.filePath(u"bench.db"_s), dazz::dazzSyncSchema()));
}

// 5,000 kits, one statement each as the repository writes them (each its own transaction,
// each queued for upload).
void writeKitsOneByOne(benchmark::State &state)
{
    application();
    for (auto _ : state) {
        state.PauseTiming();
        // A new folder for each iteration, so every insert meets an empty table instead of
        // replacing rows from the last round.
        QTemporaryDir dir;
        auto db = openDatabase(dir);
        state.ResumeTiming();
        for (int i = 0; i < 5000; ++i)
            await(db->execute(kInsert, kitRow(i)));
        state.PauseTiming();
        // Closed while the folder still exists, and with the timer stopped.
        awaitVoid(db->close());
        state.ResumeTiming();
    }
    // Lets the report show kits per second: two iterations count as 10,000 items.
    state.SetItemsProcessed(state.iterations() * 5000);
}

BENCHMARK(writeKitsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same 5,000 kits in one write transaction.
void writeKitsInOneTransaction(benchmark::State &state)
{
    application();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = openDatabase(dir);
        state.ResumeTiming();
        // Kept in a named variable so that the lambda outlives the transaction running it.
        auto body = [](dazz::SqlTransaction &tx) -> QCoro::Task<int> {
            for (int i = 0; i < 5000; ++i) {
                // A named local stays in the coroutine's frame while the statement is suspended.
                const dazz::SqlParams row = kitRow(i);
                co_await tx.execute(kInsert, row);
            }
            // The number means nothing; it gives await() a value to unwrap.
            co_return 0;
        };
        await(db->writeTransaction(body));
        state.PauseTiming();
        awaitVoid(db->close());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}

BENCHMARK(writeKitsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// From one kit's update to the collection watch (over 5,000 kits) delivering the new list;
// includes the 30 ms coalescing interval.
void watchRedeliveryLatency(benchmark::State &state)
{
    application();
    QTemporaryDir dir;
    auto db = openDatabase(dir);
    auto body = [](dazz::SqlTransaction &tx) -> QCoro::Task<int> {
        for (int i = 0; i < 5000; ++i) {
            const dazz::SqlParams row = kitRow(i);
            co_await tx.execute(kInsert, row);
        }
        co_return 0;
    };
    await(db->writeTransaction(body));
    int deliveries = 0;
    std::size_t rows = 0;
    // The callback writes to deliveries and rows by reference, so the watch has to be cancelled
    // before they go out of scope.
    auto watch = db->watch(
        u"SELECT * FROM projects WHERE isWishList = 0"_s, {}, [&](const dazz::SqlRows &result) {
            ++deliveries;
            rows = result.size();
        });
    // The first delivery is the list as it stands. Waiting for it here keeps it from being taken
    // for the answer to an update.
    pumpUntil([&] { return deliveries == 1; });
    int round = 0;
    for (auto _ : state) {
        // Read before the update, so a delivery that arrives while the statement is still being
        // awaited counts as well.
        const int before = deliveries;
        // The rising number makes each update a real change. Kit 1 is not on the wish list, so it
        // belongs to the watched rows.
        const dazz::SqlParams params{u"Renamed %1"_s.arg(++round), u"kit-00001"_s};
        await(db->execute(u"UPDATE projects SET projectName = ? WHERE id = ?"_s, params));
        pumpUntil([&] { return deliveries > before; });
    }
    // The size of the latest delivery: 4,000, the kits that are not on the wish list.
    state.counters["rows"] = static_cast<double>(rows);
    watch.cancel();
    awaitVoid(db->close());
}

// Much of the latency is spent waiting, which CPU time would not show.
BENCHMARK(watchRedeliveryLatency)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
