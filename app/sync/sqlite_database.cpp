/*
 * Moves SQL statements from UI-thread coroutines to one worker per connection and brings rows or
 * exceptions back through the Qt event loop. Writes queue on an async lock for the single writer,
 * while plain queries go to the least loaded reader. The writer's commit callback posts changed
 * table names to the UI thread, which calls the commit listeners and marks affected watches for a
 * throttled re-run. The lock, the watch flags and the busy count are touched on the UI thread
 * alone, so they need no mutex. Closing takes the same write lock, then stops the workers.
 */
#include "sync/sqlite_database.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "sync/sqlite_worker.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace detail {
namespace {

// Runs `fn` on the UI thread's event loop.
void postToUi(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// Shared by the two threads without a lock: the worker writes it while the coroutine is suspended,
// and the UI thread reads it only after the posted resume.
struct JobState
{
    std::function<void(sqlite3 *)> work;
    std::exception_ptr error;
    std::coroutine_handle<> handle;
};

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
struct JobAwaiter
{
    SqliteWorker *worker;
    JobState *state;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        state->handle = handle;
        JobState *job = state;
        SqliteWorker *owner = worker;
        // Captures plain pointers by value, so the job does not depend on the awaiter. The state
        // they reach lives in the frame of runOnWorker, which stays suspended until the job posts
        // its resume.
        worker->post([job, owner](sqlite3 *db) {
            try {
                job->work(db);
            } catch (...) {
                // An exception must not unwind into the worker's own loop, so it travels in the
                // state and is rethrown on the UI thread.
                job->error = std::current_exception();
            }
            // Comes before the resume is posted: Qt delivers these posted calls in order, so
            // whatever the flush posts reaches the UI thread before the awaiting caller goes on.
            owner->flushCommitted();
            // Must stay the last step. Once this is posted, the UI thread may finish the coroutine
            // and destroy the state that `job` points to.
            postToUi([job] { job->handle.resume(); });
        });
    }

    void await_resume() const noexcept {}
};

// Runs `work` on the worker's thread and resumes on the UI thread; rethrows what it threw.
QCoro::Task<> runOnWorker(SqliteWorker *worker, std::function<void(sqlite3 *)> work)
{
    JobState state{std::move(work), {}, {}};
    co_await JobAwaiter{worker, &state};
    if (state.error)
        std::rethrow_exception(state.error);
}

QCoro::Task<> stopWorker(SqliteWorker *worker)
{
    // Runs as an ordinary job, so it takes its turn in the worker's queue and the caller learns
    // when the connection has been closed.
    auto closeIt = [worker](sqlite3 *) { worker->closeConnection(); };
    co_await runOnWorker(worker, closeIt);
}

// Tables a query reads, seen by the authorizer while the statement is prepared.
QSet<QString> tablesReadBy(sqlite3 *db, const QString &sql)
{
    QSet<QString> tables;
    sqlite3_set_authorizer(
        db,
        [](void *out, int action, const char *table, const char *, const char *, const char *) {
            if (action == SQLITE_READ && table) {
                // Lower case matches the table names reported for commits; without it, the
                // intersection test in onCommitted could miss a change. SQLite's internal sqlite_
                // tables are left out.
                const QString name = QString::fromUtf8(table).toLower();
                if (!name.startsWith(u"sqlite_"_s))
                    static_cast<QSet<QString> *>(out)->insert(name);
            }
            return SQLITE_OK;
        },
        &tables);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr);
    // The authorizer belongs to the connection and holds a pointer to the local set, so it has to
    // go before this function returns. The result code is checked only after this and the
    // finalize, so a failed prepare is cleaned up too.
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_finalize(statement);
    checkSqlite(db, rc, u"cannot prepare watched query"_s);
    return tables;
}

void execSimple(sqlite3 *db, const char *sql, const QString &what)
{
    checkSqlite(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), what);
}

} // namespace

bool AsyncMutex::Awaiter::await_ready() noexcept
{
    // A free lock is taken here without suspending. Otherwise the caller is queued, and it already
    // owns the lock when resumed, which is why await_resume has nothing to do.
    if (mutex->m_locked)
        return false;
    mutex->m_locked = true;
    return true;
}

void AsyncMutex::unlock()
{
    // m_locked becomes false only when nobody waits; on a hand-over it stays true.
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // the lock passes straight to the next waiter, so nobody can jump the queue meanwhile
    const auto next = m_waiters.front();
    m_waiters.pop_front();
    postToUi([next] { next.resume(); });
}

struct WatchEntry
{
    QString sql;
    SqlParams params;
    // runs on the worker; never changed once the watch is made
    std::function<std::shared_ptr<void>(SqlRows)> read;
    std::function<void(const std::shared_ptr<void> &)> onResult;
    SqliteDatabase::ErrorCallback onError;
    // Lower-case names of the tables the query reads, filled in after the first successful run.
    QSet<QString> tables;
    QSet<QString> changedBeforeTables; // commits seen before the first run knew its tables
    // Non-null while a re-run is scheduled, which also keeps a second one from being scheduled.
    std::unique_ptr<TimerHandle> timer;
    // Cleared by cancelling or closing, and never set again; a run still under way then drops its
    // result.
    bool active = true;
    // True once the first run has succeeded and `tables` can be relied on.
    bool prepared = false;
    bool running = false;
    // A relevant commit arrived after the latest run began, so another run is due.
    bool dirty = false;
};

} // namespace detail

using detail::SqliteWorker;
using detail::WatchEntry;

SqlTransaction::SqlTransaction(std::shared_ptr<SqliteDatabase> database)
    : m_database(std::move(database))
{}

QCoro::Task<ExecResult> SqlTransaction::execute(QString sql, SqlParams params)
{
    if (!m_active)
        throw SqliteError(u"the transaction has ended"_s, SQLITE_MISUSE);
    // Filled in by the worker through a pointer into this coroutine's frame, which stays alive
    // while it is suspended.
    ExecResult exec;
    co_await m_database->runOnWriter(std::move(sql), std::move(params), &exec);
    co_return exec;
}

QCoro::Task<SqlRows> SqlTransaction::getAll(QString sql, SqlParams params)
{
    if (!m_active)
        throw SqliteError(u"the transaction has ended"_s, SQLITE_MISUSE);
    co_return co_await m_database->runOnWriter(std::move(sql), std::move(params), nullptr);
}

QCoro::Task<std::optional<SqlRow>> SqlTransaction::getOptional(QString sql, SqlParams params)
{
    SqlRows rows = co_await getAll(std::move(sql), std::move(params));
    if (rows.empty())
        co_return std::nullopt;
    co_return std::move(rows.front());
}

SqliteDatabase::SqliteDatabase(QString path, SqliteOptions options)
    : m_path(std::move(path))
    , m_options(options)
    , m_clock(options.clock ? options.clock : &systemClock())
    , m_commitListeners(std::make_shared<std::vector<std::shared_ptr<CommitCallback>>>())
{}

SqliteDatabase::~SqliteDatabase()
{
    // never closed: the workers' destructors finish their queues and close the connections
    m_readers.clear();
    m_writer.reset();
}

QCoro::Task<std::shared_ptr<SqliteDatabase>> SqliteDatabase::open(QString path,
                                                                  SqliteOptions options)
{
    std::shared_ptr<SqliteDatabase> database(new SqliteDatabase(path, options));
    // The callback is stored in a worker the database owns; a strong pointer there would form a
    // cycle and keep the database alive.
    const std::weak_ptr<SqliteDatabase> weak = database;
    database->m_writer = std::make_unique<SqliteWorker>(path, true, [weak](QSet<QString> tables) {
        detail::postToUi([weak, tables = std::move(tables)] {
            if (const auto self = weak.lock())
                self->onCommitted(tables);
        });
    });
    // co_await is not allowed inside a catch handler, so the exception is stored and the cleanup
    // is awaited afterwards. The same pattern recurs in the methods below.
    std::exception_ptr failure;
    try {
        // the writer first: it creates the file and switches it to WAL before readers attach
        SqliteWorker *writer = database->m_writer.get();
        auto initWriter = [writer, path](sqlite3 *db) {
            if (!db)
                throw SqliteError(u"cannot open database %1: %2"_s.arg(path, writer->openError()),
                                  SQLITE_CANTOPEN);
            const SqlRows mode =
                detail::runStatement(db, u"PRAGMA journal_mode=WAL"_s, {}, nullptr);
            if (mode.empty() || mode.front().at(0).text().value_or(QString()).toLower() != u"wal"_s)
                throw SqliteError(u"cannot switch %1 to WAL mode"_s.arg(path), SQLITE_ERROR);
            // WAL with NORMAL stays consistent after a crash; the data and its queue entries
            // always commit together
            detail::execSimple(db, "PRAGMA synchronous=NORMAL", u"cannot set synchronous"_s);
        };
        co_await detail::runOnWorker(writer, initWriter);
        // At least one reader is made, even for a setting of 0 or less, so pickReader has
        // something to return while the database is open.
        for (int i = 0; i < std::max(1, options.readers); ++i) {
            database->m_readers.push_back(std::make_unique<SqliteWorker>(path, false, nullptr));
            SqliteWorker *reader = database->m_readers.back().get();
            auto initReader = [reader, path](sqlite3 *db) {
                if (!db)
                    throw SqliteError(
                        u"cannot open database %1: %2"_s.arg(path, reader->openError()),
                        SQLITE_CANTOPEN);
                // Makes SQLite reject writes on this connection, so a writing statement passed to
                // getAll fails instead of bypassing the write lock.
                detail::execSimple(db, "PRAGMA query_only=1", u"cannot set query_only"_s);
            };
            co_await detail::runOnWorker(reader, initReader);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // close() copes with a partly opened database: it stops just the readers added so far and
        // then the writer.
        co_await database->close();
        std::rethrow_exception(failure);
    }
    co_return database;
}

void SqliteDatabase::checkOpen() const
{
    // Tests m_closing, not m_closed, so new calls are refused as soon as closing starts.
    // Statements inside a running transaction do not pass through here and can still finish.
    if (m_closing)
        throw ClosedPoolError();
}

SqliteWorker *SqliteDatabase::pickReader() const
{
    SqliteWorker *best = nullptr;
    std::size_t least = 0;
    for (const auto &reader : m_readers) {
        const auto pending = reader->pending();
        // The strict comparison keeps the earlier reader on a tie: with 2, 1 and 1 pending jobs
        // the second reader is chosen.
        if (!best || pending < least) {
            best = reader.get();
            least = pending;
        }
    }
    return best;
}

QCoro::Task<SqlRows> SqliteDatabase::runOnWriter(QString sql, SqlParams params, ExecResult *exec)
{
    co_return co_await runOn(m_writer.get(), std::move(sql), std::move(params), exec);
}

QCoro::Task<SqlRows> SqliteDatabase::runOnReader(QString sql, SqlParams params)
{
    co_return co_await runOn(pickReader(), std::move(sql), std::move(params), nullptr);
}

QCoro::Task<SqlRows>
SqliteDatabase::runOn(SqliteWorker *worker, QString sql, SqlParams params, ExecResult *exec)
{
    // Keeps the database, and with it the worker, alive while the statement runs, even if the
    // caller lets go of its pointer.
    const auto self = shared_from_this();
    ++m_busy;
    SqlRows rows;
    std::exception_ptr failure;
    try {
        // Capturing by reference works because this frame, which holds the SQL, parameters and
        // rows, stays suspended until the job is done.
        auto work = [&](sqlite3 *db) { rows = detail::runStatement(db, sql, params, exec); };
        co_await detail::runOnWorker(worker, work);
    } catch (...) {
        failure = std::current_exception();
    }
    --m_busy;
    if (failure)
        std::rethrow_exception(failure);
    co_return rows;
}

QCoro::Task<ExecResult> SqliteDatabase::execute(QString sql, SqlParams params)
{
    checkOpen();
    const auto self = shared_from_this();
    ++m_busy;
    // The lock keeps this statement out of a transaction that is open on the same writer
    // connection. A write already waiting here when close() begins still runs, since close()
    // queues behind it.
    co_await m_writeLock.lock();
    // The count covers the wait for the lock; runOn then counts the statement itself, with no
    // suspension in between at which the count could be seen too low.
    --m_busy;
    ExecResult exec;
    std::exception_ptr failure;
    try {
        co_await runOnWriter(std::move(sql), std::move(params), &exec);
    } catch (...) {
        failure = std::current_exception();
    }
    m_writeLock.unlock();
    if (failure)
        std::rethrow_exception(failure);
    co_return exec;
}

QCoro::Task<SqlRows> SqliteDatabase::getAll(QString sql, SqlParams params)
{
    checkOpen();
    // Takes no write lock: in WAL mode readers work beside an open write transaction and see the
    // last committed state.
    co_return co_await runOnReader(std::move(sql), std::move(params));
}

QCoro::Task<std::optional<SqlRow>> SqliteDatabase::getOptional(QString sql, SqlParams params)
{
    SqlRows rows = co_await getAll(std::move(sql), std::move(params));
    if (rows.empty())
        co_return std::nullopt;
    co_return std::move(rows.front());
}

QCoro::Task<std::unique_ptr<SqlTransaction>> SqliteDatabase::beginTransaction()
{
    checkOpen();
    const auto self = shared_from_this();
    ++m_busy;
    co_await m_writeLock.lock();
    std::exception_ptr failure;
    try {
        // IMMEDIATE takes SQLite's write lock at the start, so a conflict with another connection
        // appears here and not halfway through the body.
        co_await runOnWriter(u"BEGIN IMMEDIATE"_s, {}, nullptr);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a failed BEGIN gives back the lock and the busy count here. On success both stay held
    // until endTransaction releases them.
    if (failure) {
        --m_busy;
        m_writeLock.unlock();
        std::rethrow_exception(failure);
    }
    co_return std::unique_ptr<SqlTransaction>(new SqlTransaction(self));
}

QCoro::Task<> SqliteDatabase::endTransaction(SqlTransaction *transaction, bool commit)
{
    const auto self = shared_from_this();
    // Cleared before the first suspension, so a statement started while COMMIT or ROLLBACK is
    // running gets an error instead of slipping in behind it.
    transaction->m_active = false;
    if (commit) {
        std::exception_ptr failure;
        try {
            co_await runOnWriter(u"COMMIT"_s, {}, nullptr);
        } catch (...) {
            failure = std::current_exception();
        }
        // Leaves without releasing the lock or the busy count: writeTransaction calls again with
        // commit set to false, and that call releases both exactly once.
        if (failure) {
            transaction->m_active = true; // the caller rolls back next
            std::rethrow_exception(failure);
        }
    } else {
        try {
            co_await runOnWriter(u"ROLLBACK"_s, {}, nullptr);
        } catch (const std::exception &e) {
            // SQLite may already have rolled back on its own (e.g. after SQLITE_FULL)
            logger().warning(u"sqlite rollback failed: %1: %2"_s.arg(m_path, describeException(e)));
        }
    }
    --m_busy;
    m_writeLock.unlock();
}

Subscription SqliteDatabase::listenCommits(CommitCallback callback)
{
    // std::function objects cannot be compared, so the shared pointer gives each listener an
    // identity by which it can be found and erased.
    auto entry = std::make_shared<CommitCallback>(std::move(callback));
    m_commitListeners->push_back(entry);
    return Subscription(
        [weakList = std::weak_ptr(m_commitListeners), weakEntry = std::weak_ptr(entry)] {
            const auto list = weakList.lock();
            const auto found = weakEntry.lock();
            if (list && found)
                std::erase(*list, found);
        });
}

void SqliteDatabase::onCommitted(const QSet<QString> &tables)
{
    if (m_closed)
        return;
    // Iterates over a copy because a callback may add or remove listeners. The search in the live
    // list skips a listener that an earlier callback of this round has cancelled.
    const auto listeners = *m_commitListeners;
    for (const auto &listener : listeners) {
        if (std::find(m_commitListeners->begin(), m_commitListeners->end(), listener)
            != m_commitListeners->end())
            (*listener)(tables);
    }
    const auto watches = m_watches;
    for (const auto &entry : watches) {
        if (!entry->active)
            continue;
        // The query's tables are not known yet, so the changed names are collected and checked
        // once the first run has finished.
        if (!entry->prepared) {
            entry->changedBeforeTables.unite(tables);
            continue;
        }
        if (!entry->tables.intersects(tables))
            continue;
        entry->dirty = true;
        // During a run the dirty flag is enough, as runWatch schedules the next run when it ends.
        // Runs of one watch thus never overlap, and results stay in order.
        if (!entry->running)
            scheduleWatch(entry);
    }
}

void SqliteDatabase::scheduleWatch(const std::shared_ptr<WatchEntry> &entry)
{
    // A pending timer absorbs further commits: with a 30 ms throttle, commits at 0, 10 and 20 ms
    // lead to one run at about 30 ms.
    if (entry->timer || entry->running || !entry->active || m_closing)
        return;
    entry->timer = m_clock->startTimer(
        m_options.watchThrottle, [weakSelf = weak_from_this(), weakEntry = std::weak_ptr(entry)] {
            const auto self = weakSelf.lock();
            const auto found = weakEntry.lock();
            if (!self || !found)
                return;
            // Cleared first, since a leftover timer would make scheduleWatch return early for
            // later commits.
            found->timer.reset();
            if (found->active && !self->m_closing)
                fireAndForget(runWatch(self, found), u"watch query"_s);
        });
}

Subscription
SqliteDatabase::watch(QString sql, SqlParams params, ResultCallback onResult, ErrorCallback onError)
{
    ErasedRead read = [](SqlRows rows) -> std::shared_ptr<void> {
        return std::make_shared<SqlRows>(std::move(rows));
    };
    ErasedResult result = [onResult = std::move(onResult)](const std::shared_ptr<void> &rows) {
        if (onResult)
            onResult(*static_cast<const SqlRows *>(rows.get()));
    };
    return watchErased(
        std::move(sql), std::move(params), std::move(read), std::move(result), std::move(onError));
}

Subscription SqliteDatabase::watchErased(
    QString sql, SqlParams params, ErasedRead read, ErasedResult onResult, ErrorCallback onError)
{
    checkOpen();
    auto entry = std::make_shared<WatchEntry>();
    entry->sql = std::move(sql);
    entry->params = std::move(params);
    entry->read = std::move(read);
    entry->onResult = std::move(onResult);
    entry->onError = std::move(onError);
    // Registered before the first run starts, so commits that arrive during that run are recorded.
    m_watches.push_back(entry);
    fireAndForget(runWatch(shared_from_this(), entry), u"watch query"_s);
    return Subscription([weakSelf = weak_from_this(), weakEntry = std::weak_ptr(entry)] {
        const auto found = weakEntry.lock();
        if (!found)
            return;
        // Stops delivery even when a query is already on a worker; runWatch checks this flag after
        // it resumes.
        found->active = false;
        found->timer.reset();
        if (const auto self = weakSelf.lock())
            std::erase(self->m_watches, found);
    });
}

// Static, with shared pointers taken by value, so the coroutine frame itself keeps the database
// and the entry alive across the suspension.
QCoro::Task<> SqliteDatabase::runWatch(std::shared_ptr<SqliteDatabase> self,
                                       std::shared_ptr<WatchEntry> entry)
{
    if (!entry->active || self->m_closing)
        co_return;
    entry->running = true;
    // Reset before the query is queued, so a commit reported during the run sets it again and is
    // not lost.
    entry->dirty = false;
    const bool first = !entry->prepared;
    QSet<QString> tables;
    std::shared_ptr<void> result;
    std::exception_ptr failure;
    ++self->m_busy;
    try {
        // Runs on the worker thread, so it only reads entry fields that stay fixed after creation
        // and writes to locals of this suspended frame.
        auto work = [&](sqlite3 *db) {
            if (first)
                tables = detail::tablesReadBy(db, entry->sql);
            result = entry->read(detail::runStatement(db, entry->sql, entry->params, nullptr));
        };
        co_await detail::runOnWorker(self->pickReader(), work);
    } catch (...) {
        failure = std::current_exception();
    }
    --self->m_busy;
    entry->running = false;
    // The watch was cancelled or the database began closing during the query, so neither the
    // result nor the error is delivered.
    if (!entry->active || self->m_closing)
        co_return;
    if (first && !failure) {
        entry->prepared = true;
        entry->tables = std::move(tables);
        // a commit that arrived while the first run was under way may not be in its result
        entry->dirty = entry->tables.intersects(entry->changedBeforeTables);
        entry->changedBeforeTables.clear();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error &e) {
            if (entry->onError)
                entry->onError(e);
            else
                logger().error(u"watch query failed: %1"_s.arg(e.toString()));
        } catch (const std::exception &e) {
            const Error wrapped(describeException(e));
            if (entry->onError)
                entry->onError(wrapped);
            else
                logger().error(u"watch query failed: %1"_s.arg(wrapped.toString()));
        }
    } else if (entry->onResult) {
        entry->onResult(result);
    }
    // Tested after the callbacks, because they may have cancelled the watch.
    if (entry->dirty && entry->active)
        self->scheduleWatch(entry);
}

QCoro::Task<> SqliteDatabase::close()
{
    const auto self = shared_from_this();
    if (m_closed)
        co_return;
    // A later caller does not close again; it parks its handle and is resumed once the first call
    // has finished.
    if (m_closing) {
        struct Waiter
        {
            std::vector<std::coroutine_handle<>> *waiters;

            bool await_ready() const noexcept { return false; }

            void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }

            void await_resume() const noexcept {}
        };

        co_await Waiter{&m_closeWaiters};
        co_return;
    }
    m_closing = true;
    // Ends the watches before the first suspension, so no timer starts a new query while close()
    // waits for the lock.
    for (const auto &entry : m_watches) {
        entry->active = false;
        entry->timer.reset();
    }
    m_watches.clear();
    m_commitListeners->clear();
    ++m_busy;
    // queued writes and a running transaction hold the lock; they finish first
    co_await m_writeLock.lock();
    // Each stop job queues behind the statements that reader already has, so those still complete
    // and return their rows.
    for (const auto &reader : m_readers)
        co_await detail::stopWorker(reader.get());
    if (m_writer)
        co_await detail::stopWorker(m_writer.get());
    // Workers are destroyed only after their close jobs have reported back, so no job is still
    // using them.
    m_readers.clear();
    m_writer.reset();
    m_closed = true;
    --m_busy;
    m_writeLock.unlock();
    // Handles are taken out of the member first and resumed from the event loop, after this call
    // has finished its own work.
    for (const auto handle : std::exchange(m_closeWaiters, {}))
        detail::postToUi([handle] { handle.resume(); });
}

} // namespace dazz
