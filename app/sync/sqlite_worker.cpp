/*
 * Runs SQL on a SQLite connection that belongs to one thread: SqliteWorker queues jobs, and its
 * thread opens the connection, runs them one at a time and closes it after a quit request once the
 * queue is empty. On that connection runStatement prepares a statement, binds its parameters,
 * steps it to the end and returns the rows; failures leave as SqliteError with a SQLite result
 * code. A writer's hooks gather the names of changed tables, and flushCommitted hands them to the
 * listener after the commit. The mutex guards the queue, the running count and the quit flag; the
 * connection and the table sets need none, as they stay on the worker thread.
 */
#include "sync/sqlite_worker.h"

#include <cmath>

#include <sqlite3.h>

#include "sync/sqlite_errors.h"
#include "utils/owner_only_file.h"
#include "utils/utf8_text.h"

using namespace Qt::StringLiterals;

namespace dazz {

SqliteError::SqliteError(QString message, int code)
    : Error(std::move(message))
    , m_code(code)
{}

QString SqliteError::typeName() const
{
    return u"SqliteError"_s;
}

ClosedPoolError::ClosedPoolError()
    : SqliteError(u"the database connection pool is closed"_s, SQLITE_MISUSE)
{}

QString ClosedPoolError::typeName() const
{
    return u"ClosedPoolError"_s;
}

namespace detail {
namespace {

void bindValue(sqlite3_stmt *statement, int index, const SqlValue &value)
{
    struct Binder
    {
        sqlite3_stmt *statement;
        int index;

        int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }

        int operator()(std::int64_t v) const { return sqlite3_bind_int64(statement, index, v); }

        int operator()(double v) const { return sqlite3_bind_double(statement, index, v); }

        int operator()(const QString &v) const
        {
            const QByteArray utf8 = v.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The local utf8 is gone
            // when this overload returns, well before the statement is stepped.
            return sqlite3_bind_text64(statement,
                                       index,
                                       utf8.constData(),
                                       static_cast<sqlite3_uint64>(utf8.size()),
                                       SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        }

        int operator()(const QByteArray &v) const
        {
            return sqlite3_bind_blob64(statement,
                                       index,
                                       v.constData(),
                                       static_cast<sqlite3_uint64>(v.size()),
                                       SQLITE_TRANSIENT);
        }
    };

    // SQLite keeps an infinity that no JSON can carry, so the change could never sync
    if (const double *number = std::get_if<double>(&value.storage());
        number && !std::isfinite(*number))
        throw SqliteError(u"parameter %1 is not a finite number"_s.arg(index), SQLITE_MISMATCH);
    const int rc = std::visit(Binder{statement, index}, value.storage());
    if (rc != SQLITE_OK)
        throw SqliteError(
            u"cannot bind parameter %1: %2"_s.arg(index).arg(QString::fromUtf8(sqlite3_errstr(rc))),
            rc);
}

SqlValue columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return SqlValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length: sqlite3_column_text may convert the value to
        // UTF-8, and sqlite3_column_bytes then counts the converted bytes.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return SqlValue(textFromUtf8(std::string_view(
            text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return SqlValue(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
        return SqlValue();
    }
}

// Deleter for runStatement's unique_ptr, so the statement is finalized even when binding or
// stepping throws.
struct StatementCloser
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

} // namespace

// Call it straight after the failing SQLite call: the message and extended code are read from the
// connection, and a later call on it may replace them. With a null db only the general text for rc
// is available.
void checkSqlite(sqlite3 *db, int rc, const QString &what)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return;
    const QString detail =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw SqliteError(what + u": "_s + detail, db ? sqlite3_extended_errcode(db) : rc);
}

SqlRows runStatement(sqlite3 *db, const QString &sql, const SqlParams &params, ExecResult *exec)
{
    if (!db)
        throw ClosedPoolError();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    checkSqlite(
        db,
        sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, &tail),
        u"cannot prepare statement"_s);
    // SQLite reports success for text that holds just spaces or comments and leaves raw null.
    if (!raw)
        throw SqliteError(u"the statement is empty"_s, SQLITE_MISUSE);
    const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
    // SQLite would run with unbound parameters as NULL, so a wrong count is refused. The count is
    // the highest parameter number: a statement using ?1 once and ?2 twice expects 2 values.
    const int expected = sqlite3_bind_parameter_count(raw);
    if (expected != static_cast<int>(params.size()))
        throw SqliteError(
            u"the statement takes %1 parameters, %2 given"_s.arg(expected).arg(params.size()),
            SQLITE_RANGE);
    for (std::size_t i = 0; i < params.size(); ++i)
        bindValue(raw, static_cast<int>(i + 1), params[i]);

    SqlRows rows;
    std::shared_ptr<const QStringList> columns;
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            checkSqlite(db, rc, u"statement failed"_s);
        const int count = sqlite3_column_count(raw);
        // The names are read once, at the first row, and shared by the rows of this result; a
        // result without rows has no names.
        if (!columns) {
            QStringList names;
            for (int c = 0; c < count; ++c)
                names << QString::fromUtf8(sqlite3_column_name(raw, c));
            columns = std::make_shared<const QStringList>(std::move(names));
        }
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int c = 0; c < count; ++c)
            values.push_back(columnValue(raw, c));
        rows.emplace_back(columns, std::move(values));
    }
    if (exec) {
        // These numbers belong to the connection, not to the statement, so they are read before
        // another statement can run. After a SELECT they still describe the last earlier write.
        exec->changes = sqlite3_changes64(db);
        exec->lastInsertRowId = sqlite3_last_insert_rowid(db);
    }
    return rows;
}

// m_thread is declared last in the class, so run() starts when the other members are already
// built; a member added after it could be used before it exists.
SqliteWorker::SqliteWorker(QString path, bool writer, CommitListener onCommit)
    : m_path(std::move(path))
    , m_writer(writer)
    , m_onCommit(std::move(onCommit))
    , m_thread([this] { run(); })
{}

SqliteWorker::~SqliteWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    // A job must not destroy its own worker, because the thread cannot join itself.
    m_thread.join();
}

void SqliteWorker::post(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

std::size_t SqliteWorker::pending() const
{
    const std::lock_guard lock(m_mutex);
    // A job moves from m_jobs to m_running under one lock, so it is counted exactly once: two
    // waiting and one under way give 3.
    return m_jobs.size() + m_running;
}

void SqliteWorker::run()
{
    openConnection();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            // Reached with an empty queue only when m_quit is set, so jobs posted before the quit
            // still run.
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_running;
        }
        // Runs without the lock, so post() and pending() do not wait for the SQL. m_db is null
        // after a failed open or closeConnection, which runStatement reports as ClosedPoolError.
        job(m_db);
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
    closeConnection();
}

void SqliteWorker::openConnection()
{
    // a failed open leaves m_db null; the open job reports it (see SqliteDatabase::open)
    const QByteArray path = m_path.toUtf8();
    // NOMUTEX drops SQLite's own lock on the connection, which holds only while a single thread
    // uses it.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // SQLite gives its journal files the mode of the database file
    if (m_writer && !m_path.startsWith(u':') && !m_path.startsWith(u"file:"_s)
        && !ensureOwnerOnlyFile(m_path)) {
        m_openError = u"cannot make the database file owner-only"_s;
        return;
    }
    sqlite3 *db = nullptr;
    if (const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr); rc != SQLITE_OK) {
        m_openError =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open can still hand back a handle that must be closed; its message is copied
        // out first.
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    m_db = db;
    if (!m_writer)
        return;
    sqlite3_update_hook(
        db,
        [](void *self, int, const char *, const char *table, sqlite3_int64) {
            static_cast<SqliteWorker *>(self)->m_uncommitted.insert(
                QString::fromUtf8(table).toLower());
        },
        this);
    // SQLite calls this just before the commit completes, so the names are only set aside here for
    // flushCommitted. Returning anything but 0 would turn the commit into a rollback.
    sqlite3_commit_hook(
        db,
        [](void *self) {
            auto *worker = static_cast<SqliteWorker *>(self);
            worker->m_committed.unite(worker->m_uncommitted);
            worker->m_uncommitted.clear();
            return 0;
        },
        this);
    sqlite3_rollback_hook(
        db, [](void *self) { static_cast<SqliteWorker *>(self)->m_uncommitted.clear(); }, this);
}

void SqliteWorker::closeConnection()
{
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteWorker::flushCommitted()
{
    // Autocommit is off while a transaction is open, so the names wait until a job ends with none
    // open.
    if (!m_writer || m_committed.isEmpty() || (m_db && !sqlite3_get_autocommit(m_db)))
        return;
    // The set is emptied before the listener runs, so a commit is announced once.
    auto tables = std::exchange(m_committed, {});
    if (m_onCommit)
        m_onCommit(std::move(tables));
}

} // namespace detail
} // namespace dazz
