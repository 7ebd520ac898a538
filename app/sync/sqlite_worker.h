#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QSet>
#include <QString>

#include "sync/sql_value.h"

struct sqlite3;

namespace dazz::detail {

// One SQLite connection owned by its own thread; jobs run in the order they were posted.
// The connection opens on the thread before the first job. Internal to SqliteDatabase.
class SqliteWorker
{
public:
    using Job = std::function<void(sqlite3 *)>;
    // Called on the worker thread after each job when a transaction committed changes to
    // these tables (lower-case names) and no transaction is open any more.
    using CommitListener = std::function<void(QSet<QString>)>;

    SqliteWorker(QString path, bool writer, CommitListener onCommit);
    SqliteWorker(const SqliteWorker &) = delete;
    SqliteWorker &operator=(const SqliteWorker &) = delete;
    // Runs what is queued, closes the connection and joins the thread.
    ~SqliteWorker();

    void post(Job job);
    // Jobs posted and not yet finished; any thread.
    std::size_t pending() const;
    // Closes the connection; call from a job (worker thread). Later jobs get a null one.
    void closeConnection();

    // Why the connection could not be opened; read only from a job (worker thread).
    const QString &openError() const { return m_openError; }

    // Announces the tables of finished commits; call on the worker thread at the end of a
    // job, before its caller is resumed, so a write's notice precedes its result.
    void flushCommitted();

private:
    void run();
    void openConnection();

    QString m_path;
    bool m_writer;
    CommitListener m_onCommit;
    sqlite3 *m_db = nullptr;     // worker thread only
    QString m_openError;         // worker thread only
    QSet<QString> m_uncommitted; // worker thread only
    QSet<QString> m_committed;   // worker thread only
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::size_t m_running = 0;
    bool m_quit = false;
    std::thread m_thread;
};

// Throws SqliteError with the connection's message for a failed result code.
void checkSqlite(sqlite3 *db, int rc, const QString &what);
// Prepares, binds and steps one statement; rows only when `collect` is set.
SqlRows runStatement(sqlite3 *db, const QString &sql, const SqlParams &params, ExecResult *exec);

} // namespace dazz::detail
