#pragma once

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include <QCoroTask>
#include <QSet>
#include <QString>

#include "sync/sql_value.h"
#include "sync/sqlite_errors.h"
#include "utils/subscription.h"

namespace dazz {

class Clock;
class SqliteDatabase;

namespace detail {
class SqliteWorker;
struct WatchEntry;

// First-come first-served lock for coroutines on the UI thread.
class AsyncMutex
{
public:
    // Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
    struct Awaiter
    {
        AsyncMutex *mutex;
        bool await_ready() noexcept;

        void await_suspend(std::coroutine_handle<> handle) { mutex->m_waiters.push_back(handle); }

        void await_resume() const noexcept {}
    };

    Awaiter lock() { return Awaiter{this}; }

    // Hands the lock to the next waiter (resumed from the event loop) or frees it.
    void unlock();

    bool isLocked() const { return m_locked; }

private:
    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
} // namespace detail

struct SqliteOptions
{
    // Reader connections beside the one writer.
    int readers = 2;
    // Timers of the watch throttle; the system clock when null.
    Clock *clock = nullptr;
    // Watch queries re-run at most once per this interval after a change.
    std::chrono::milliseconds watchThrottle{30};
};

// Statements of one write transaction; valid only inside the body given to writeTransaction.
class SqlTransaction
{
public:
    QCoro::Task<ExecResult> execute(QString sql, SqlParams params = {});
    QCoro::Task<SqlRows> getAll(QString sql, SqlParams params = {});
    QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, SqlParams params = {});

private:
    friend class SqliteDatabase;
    explicit SqlTransaction(std::shared_ptr<SqliteDatabase> database);
    std::shared_ptr<SqliteDatabase> m_database;
    bool m_active = true;
};

// g++ 12 rejects a braced SqlParams{...} temporary inside a co_await expression ("array used
// as initializer"): build the parameters in a named variable first.
//
// One SQLite file in WAL mode: a writer connection and a few reader connections, each on its
// own worker thread. Called from the UI thread; every result resumes the caller there.
// Statements fail with SqliteError, and with ClosedPoolError once close() has begun.
class SqliteDatabase : public std::enable_shared_from_this<SqliteDatabase>
{
public:
    using ResultCallback = std::function<void(const SqlRows &)>;
    using ErrorCallback = std::function<void(const Error &)>;
    using CommitCallback = std::function<void(const QSet<QString> &)>;

    // Opens (creating when missing) the file and all its connections.
    static QCoro::Task<std::shared_ptr<SqliteDatabase>> open(QString path,
                                                             SqliteOptions options = {});
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;
    ~SqliteDatabase();

    const QString &path() const { return m_path; }

    // One statement on the writer, in its own transaction unless inside one.
    QCoro::Task<ExecResult> execute(QString sql, SqlParams params = {});
    // One query on a reader connection; it sees every committed write.
    QCoro::Task<SqlRows> getAll(QString sql, SqlParams params = {});
    QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, SqlParams params = {});

    // Runs `body(SqlTransaction &) -> QCoro::Task<T>` holding the writer for its whole run:
    // commits when it returns, rolls back and rethrows when it throws. Other writes wait.
    // A capturing lambda is safe as the body: it is kept alive until the body finishes.
    template <typename Body>
    std::invoke_result_t<Body &, SqlTransaction &> writeTransaction(Body body);

    // Delivers the full result at once and again after each commit that changed a table the
    // query reads, at most once per throttle interval and never an older result after a newer
    // one. Errors go to onError (the watch goes on). Ends on cancel or close.
    Subscription
    watch(QString sql, SqlParams params, ResultCallback onResult, ErrorCallback onError = {});
    // The same, with `read` turning the rows into what `onResult` gets on the worker thread
    // that ran the query, so reading a large result keeps the UI thread free. `read` must
    // touch nothing the UI thread uses; what it throws goes to onError.
    template <typename T>
    Subscription watchRead(QString sql,
                           SqlParams params,
                           std::function<T(SqlRows)> read,
                           std::function<void(T &)> onResult,
                           ErrorCallback onError = {});

    // Called with the (lower-case) tables each committed write changed.
    Subscription listenCommits(CommitCallback callback);

    // Waits until it holds every connection (running statements and transactions finish),
    // then closes them. Statements asked for after close() has begun fail.
    QCoro::Task<> close();

    bool isClosing() const { return m_closing; }

    bool isClosed() const { return m_closed; }

    // Statements, transactions and watch runs not yet finished; tests settle on it.
    std::size_t busyCount() const { return m_busy; }

private:
    friend class SqlTransaction;
    friend struct WatchRun;

    // A watch's result, made on the worker thread and handed to the UI thread.
    using ErasedRead = std::function<std::shared_ptr<void>(SqlRows)>;
    using ErasedResult = std::function<void(const std::shared_ptr<void> &)>;

    SqliteDatabase(QString path, SqliteOptions options);
    Subscription watchErased(QString sql,
                             SqlParams params,
                             ErasedRead read,
                             ErasedResult onResult,
                             ErrorCallback onError);
    QCoro::Task<std::unique_ptr<SqlTransaction>> beginTransaction();
    QCoro::Task<> endTransaction(SqlTransaction *transaction, bool commit);
    QCoro::Task<SqlRows> runOnWriter(QString sql, SqlParams params, ExecResult *exec);
    QCoro::Task<SqlRows> runOnReader(QString sql, SqlParams params);
    QCoro::Task<SqlRows>
    runOn(detail::SqliteWorker *worker, QString sql, SqlParams params, ExecResult *exec);
    detail::SqliteWorker *pickReader() const;
    void checkOpen() const;
    void onCommitted(const QSet<QString> &tables);
    void scheduleWatch(const std::shared_ptr<detail::WatchEntry> &entry);
    static QCoro::Task<> runWatch(std::shared_ptr<SqliteDatabase> self,
                                  std::shared_ptr<detail::WatchEntry> entry);

    QString m_path;
    SqliteOptions m_options;
    Clock *m_clock;
    std::unique_ptr<detail::SqliteWorker> m_writer;
    std::vector<std::unique_ptr<detail::SqliteWorker>> m_readers;
    detail::AsyncMutex m_writeLock;
    std::vector<std::shared_ptr<detail::WatchEntry>> m_watches;
    std::shared_ptr<std::vector<std::shared_ptr<CommitCallback>>> m_commitListeners;
    std::size_t m_busy = 0;
    bool m_closing = false;
    bool m_closed = false;
    std::vector<std::coroutine_handle<>> m_closeWaiters;
};

template <typename T>
Subscription SqliteDatabase::watchRead(QString sql,
                                       SqlParams params,
                                       std::function<T(SqlRows)> read,
                                       std::function<void(T &)> onResult,
                                       ErrorCallback onError)
{
    ErasedRead erasedRead = [read = std::move(read)](SqlRows rows) -> std::shared_ptr<void> {
        return std::make_shared<T>(read(std::move(rows)));
    };
    ErasedResult erasedResult = [onResult =
                                     std::move(onResult)](const std::shared_ptr<void> &value) {
        onResult(*static_cast<T *>(value.get()));
    };
    return watchErased(std::move(sql),
                       std::move(params),
                       std::move(erasedRead),
                       std::move(erasedResult),
                       std::move(onError));
}

template <typename Body>
std::invoke_result_t<Body &, SqlTransaction &> SqliteDatabase::writeTransaction(Body body)
{
    using TaskType = std::invoke_result_t<Body &, SqlTransaction &>;
    using T = typename TaskType::value_type;
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    const auto self = shared_from_this();
    const std::unique_ptr<SqlTransaction> transaction = co_await beginTransaction();
    std::exception_ptr failure;
    std::optional<Value> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await body(*transaction);
            result.emplace();
        } else {
            result.emplace(co_await body(*transaction));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            co_await endTransaction(transaction.get(), true);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        co_await endTransaction(transaction.get(), false);
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*result);
}

} // namespace dazz
