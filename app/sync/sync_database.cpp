/*
 * Keeps local SQLite tables in step with a server. Triggers made by setUp record local inserts,
 * updates and deletes in a queue table, within the transaction that makes the change. connect
 * starts two loops: one merges queued list columns with the server's values and has the connector
 * send the queue; the other waits for an empty queue, long-polls for changes and applies them in
 * one transaction, provided no local write came in between. Both sleep in pause and are woken by
 * commits that touch the queue. After each wait they check m_connected or the generation, since a
 * disconnect may have happened meanwhile.
 */
#include "sync/sync_database.h"

#include <map>
#include <set>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "sync/http_reply.h"
#include "sync/sync_connector.h"
#include "sync/sync_errors.h"
#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace dazz {
namespace {

// Internal tables. The queue's AUTOINCREMENT keeps sequence numbers rising, never reused.
QString queueTable()
{
    // Keep this name in lower case: commit notices carry lower-case table names, and open() looks
    // this one up in them unchanged.
    return u"dazz_upload_queue"_s;
}

// Queued changes the backend refused for good, with its reason; never sent again.
QString refusedTable()
{
    return u"dazz_refused_writes"_s;
}

// Rows of key and value: applyDownload writes checkpoint, has_synced and last_synced_at, and
// loadState reads them back on the next open.
QString stateTable()
{
    return u"dazz_sync_state"_s;
}

// Holds a row only inside a download's transaction; the queue triggers skip those writes.
QString applyingTable()
{
    return u"dazz_sync_applying"_s;
}

// Schema names are spliced into SQL text, trigger names and string literals, where no parameter
// can be bound. open() therefore passes table, column and index names through here before a
// statement is built.
void checkIdentifier(const QString &name)
{
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (!plain.match(name).hasMatch())
        throw SyncError(u"schema name is not a plain identifier: %1"_s.arg(name));
}

QString typeName(SyncColumnType type)
{
    switch (type) {
    case SyncColumnType::Integer:
        return u"INTEGER"_s;
    case SyncColumnType::Real:
        return u"REAL"_s;
    case SyncColumnType::Text:
        break;
    }
    return u"TEXT"_s;
}

// Does not double quotes inside the name; it relies on checkIdentifier having run. The quotes let
// a column carry the name of an SQL keyword, such as order.
QString quoted(const QString &identifier)
{
    return u"\""_s + identifier + u"\""_s;
}

// Builds the trigger that queues an insert as a PUT with the whole row. For a column title the
// data is json_object('title', NEW."title"); the id goes into row_id and not into the data.
QString putTrigger(const SyncTable &table)
{
    QStringList pairs;
    for (const auto &c : table.columns)
        pairs << u"'%1', NEW.%2"_s.arg(c.name, quoted(c.name));
    return u"CREATE TRIGGER dazz_queue_put_%1 AFTER INSERT ON %2 "
           u"WHEN NOT EXISTS (SELECT 1 FROM %3) BEGIN "
           u"INSERT INTO %4 (op, tbl, row_id, data) VALUES ('PUT', '%1', NEW.id, json_object(%5)); "
           u"END"_s.arg(
               table.name, quoted(table.name), applyingTable(), queueTable(), pairs.join(u", "_s));
}

// The values the merged list columns had before an update, when one of them changed: what
// the local change started from, for its merge with the server's value (see
// mergeListsWithServer).
QString listBase(const SyncTable &table)
{
    QStringList changed;
    QStringList pairs;
    for (const auto &c : table.columns) {
        if (c.merge == SyncListMerge::Replace)
            continue;
        changed << u"OLD.%1 IS NOT NEW.%1"_s.arg(quoted(c.name));
        pairs << u"'%1', OLD.%2"_s.arg(c.name, quoted(c.name));
    }
    if (pairs.isEmpty())
        return u"NULL"_s;
    // Without an ELSE the CASE gives NULL when no merged column changed, and mergeListsWithServer
    // does not look for entries with a NULL base. When one did change, the old values of all
    // merged columns are stored.
    return u"CASE WHEN %1 THEN json_object(%2) END"_s.arg(changed.join(u" OR "_s),
                                                          pairs.join(u", "_s));
}

// Records only the columns whose value changed; an update that changes nothing queues nothing.
QString patchTrigger(const SyncTable &table)
{
    QStringList changed;
    QStringList pieces;
    for (const auto &c : table.columns) {
        const QString col = quoted(c.name);
        // IS NOT compares NULL like a value, so a change from NULL to text or back counts; with <>
        // the result would be NULL and the change would be lost.
        changed << u"OLD.%1 IS NOT NEW.%1"_s.arg(col);
        // Each changed column yields its JSON pair and a comma, each unchanged one an empty
        // string. If only title changes to x, the pieces join to "title":"x", and rtrim drops the
        // last comma, leaving {"title":"x"} between the braces. A comma at the end of a text value
        // is protected by its closing quote.
        pieces << u"CASE WHEN OLD.%1 IS NOT NEW.%1 THEN '\"%2\":' || json_quote(NEW.%1) || ',' "
                  u"ELSE '' END"_s.arg(col, c.name);
    }
    return u"CREATE TRIGGER dazz_queue_patch_%1 AFTER UPDATE ON %2 "
           u"WHEN NOT EXISTS (SELECT 1 FROM %3) AND (%5) BEGIN "
           u"INSERT INTO %4 (op, tbl, row_id, data, base) VALUES ('PATCH', '%1', NEW.id, "
           u"'{' || rtrim(%6, ',') || '}', %7); END"_s.arg(table.name,
                                                           quoted(table.name),
                                                           applyingTable(),
                                                           queueTable(),
                                                           changed.join(u" OR "_s),
                                                           pieces.join(u" || "_s),
                                                           listBase(table));
}

QString deleteTrigger(const SyncTable &table)
{
    // A deleted row has only OLD values, and the server needs no more than the id, so data stays
    // NULL. nextCrudBatch counts such an entry as 0 bytes.
    return u"CREATE TRIGGER dazz_queue_delete_%1 AFTER DELETE ON %2 "
           u"WHEN NOT EXISTS (SELECT 1 FROM %3) BEGIN "
           u"INSERT INTO %4 (op, tbl, row_id, data) VALUES ('DELETE', '%1', OLD.id, NULL); END"_s
               .arg(table.name, quoted(table.name), applyingTable(), queueTable());
}

// The queue keys entries by row id; a changed id would leave the server's row behind.
QString idGuardTrigger(const SyncTable &table)
{
    // Unlike the queue triggers this one does not look at the applying table, so the rule also
    // holds during a download, which deletes or replaces rows by id and does not renumber them.
    return u"CREATE TRIGGER dazz_keep_id_%1 BEFORE UPDATE OF id ON %2 "
           u"WHEN OLD.id IS NOT NEW.id BEGIN "
           u"SELECT RAISE(ABORT, 'the id of a synced row cannot change'); END"_s.arg(
               table.name, quoted(table.name));
}

// Turns one downloaded JSON value into what the column stores. Arrays and objects have no SQLite
// type and are kept as their JSON text, which is also the form mergeRowLists compares.
SqlValue valueFromJson(const ordered_json &value)
{
    if (value.is_null())
        return SqlValue();
    if (value.is_boolean())
        return SqlValue(value.get<bool>());
    // Tested before is_number, which is true for integers too and would store 3 as 3.0.
    if (value.is_number_integer())
        return SqlValue(value.get<std::int64_t>());
    if (value.is_number())
        return SqlValue(value.get<double>());
    if (value.is_string())
        return SqlValue(QString::fromStdString(value.get<std::string>()));
    return SqlValue(QString::fromStdString(value.dump()));
}

// The stored number is taken as microseconds since the epoch; a value that holds no integer gives
// no instant.
std::optional<Instant> instantFrom(const SqlValue &value)
{
    if (const auto micros = value.integer())
        return Instant(std::chrono::microseconds(*micros));
    return std::nullopt;
}

} // namespace

// One sleeping call of pause(). It lives in that coroutine's frame, is listed in m_paused while it
// waits, and can be resumed by its timer or by wakeLoops, whichever comes first.
struct SyncDatabase::Pause
{
    std::coroutine_handle<> handle;
    std::unique_ptr<TimerHandle> timer;
    bool resumed = false;

    void resume()
    {
        if (resumed)
            return;
        // Set before resuming, because handle.resume() may run pause() to its end and destroy this
        // object.
        resumed = true;
        handle.resume();
    }
};

namespace {

// Trivially destructible on purpose: g++ 12 may destroy a co_await temporary twice.
template <typename Pause>
struct PauseAwaiter
{
    // Plain pointers only: the Pause belongs to the frame of pause(), the list and the clock to
    // the database, which pause() keeps alive while it sleeps.
    Pause *pause;
    std::vector<Pause *> *paused;
    Clock *clock;
    std::chrono::milliseconds delay;
    bool timed;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        pause->handle = handle;
        paused->push_back(pause);
        // Without a timer only wakeLoops can end the wait.
        if (timed) {
            // Copied into locals so the callback holds these two pointers and not the address of
            // this temporary awaiter.
            Pause *p = pause;
            std::vector<Pause *> *list = paused;
            pause->timer = clock->startTimer(delay, [p, list] {
                // Taken off the list before it is resumed: the Pause is gone once pause()
                // finishes, and wakeLoops would otherwise follow a dangling pointer.
                std::erase(*list, p);
                p->resume();
            });
        }
    }

    void await_resume() const noexcept {}
};

} // namespace

SyncDatabase::SyncDatabase(std::shared_ptr<SqliteDatabase> sql,
                           SyncSchema schema,
                           SyncDatabaseOptions options)
    : m_sql(std::move(sql))
    , m_schema(std::move(schema))
    , m_options(options)
    , m_clock(options.clock ? options.clock : &systemClock())
{}

SyncDatabase::~SyncDatabase()
{
    // Cleared before the aborts, so a coroutine that one of them resumes sees that the connection
    // is over.
    m_connected = false;
    if (m_downloadReply)
        m_downloadReply->abort();
    if (m_peekReply)
        m_peekReply->abort();
}

QCoro::Task<std::shared_ptr<SyncDatabase>>
SyncDatabase::open(QString path, SyncSchema schema, SyncDatabaseOptions options)
{
    // Checked before the file is opened, so a schema with a bad name leaves no database behind.
    for (const auto &table : schema.tables) {
        checkIdentifier(table.name);
        for (const auto &c : table.columns)
            checkIdentifier(c.name);
        for (const auto &index : table.indexes) {
            checkIdentifier(index.name);
            for (const auto &c : index.columns)
                checkIdentifier(c);
        }
    }
    auto sql = co_await SqliteDatabase::open(
        path, SqliteOptions{options.readers, options.clock, std::chrono::milliseconds(30)});
    std::shared_ptr<SyncDatabase> database(new SyncDatabase(sql, std::move(schema), options));
    // C++ allows no co_await inside a catch block, so the exception is carried out of it, the
    // connections are closed, and only then is it thrown on. The two loops below use the same
    // pattern.
    std::exception_ptr failure;
    try {
        co_await database->setUp();
        co_await database->loadState();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await sql->close();
        std::rethrow_exception(failure);
    }
    // The database owns this subscription through m_commits, so a strong pointer in the listener
    // would keep the database alive through itself.
    const std::weak_ptr<SyncDatabase> weak = database;
    const QString queue = queueTable();
    database->m_commits = sql->listenCommits([weak, queue](const QSet<QString> &tables) {
        if (const auto self = weak.lock(); self && tables.contains(queue))
            self->wakeLoops();
    });
    co_return database;
}

QCoro::Task<> SyncDatabase::setUp()
{
    // The whole set-up is one transaction: if a step fails, the file keeps its former tables and
    // triggers together, and no table is left without the triggers that queue its writes.
    auto body = [this](SqlTransaction &tx) -> QCoro::Task<> {
        co_await tx.execute(
            u"CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
            u"op TEXT NOT NULL, tbl TEXT NOT NULL, row_id TEXT NOT NULL, data TEXT)"_s.arg(
                queueTable()));
        SqlParams queueName;
        queueName.push_back(queueTable());
        const SqlRows queueColumns = co_await tx.getAll(
            u"SELECT name FROM pragma_table_info(?) WHERE name = 'base'"_s, queueName);
        // a queue from before list merging: its entries have no base and merge as unions
        if (queueColumns.empty())
            co_await tx.execute(u"ALTER TABLE %1 ADD COLUMN base TEXT"_s.arg(queueTable()));
        co_await tx.execute(
            u"CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY NOT NULL, value)"_s.arg(
                stateTable()));
        co_await tx.execute(
            u"CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY, op TEXT NOT NULL, "
            u"tbl TEXT NOT NULL, row_id TEXT NOT NULL, data TEXT, reason TEXT NOT NULL, "
            u"refused_at INTEGER NOT NULL)"_s.arg(refusedTable()));
        co_await tx.execute(u"CREATE TABLE IF NOT EXISTS %1 (flag INTEGER)"_s.arg(applyingTable()));
        // a crash cannot leave it set (it lives inside one transaction), but be sure
        co_await tx.execute(u"DELETE FROM %1"_s.arg(applyingTable()));
        for (const auto &table : m_schema.tables) {
            QStringList columns;
            columns << u"id TEXT PRIMARY KEY NOT NULL"_s;
            for (const auto &c : table.columns)
                columns << quoted(c.name) + u" "_s + typeName(c.type);
            co_await tx.execute(u"CREATE TABLE IF NOT EXISTS %1 (%2)"_s.arg(quoted(table.name),
                                                                            columns.join(u", "_s)));
            // a file from an older schema gets the new columns
            SqlParams tableName;
            tableName.push_back(table.name);
            const SqlRows existing =
                co_await tx.getAll(u"SELECT name FROM pragma_table_info(?)"_s, tableName);
            // Columns the file already has. Only missing ones are added below; a column that left
            // the schema stays in the file with its values, but the new triggers no longer record
            // it.
            QSet<QString> present;
            for (const auto &row : existing)
                present.insert(row.value(u"name"_s).text().value_or(QString()));
            for (const auto &c : table.columns) {
                if (!present.contains(c.name))
                    co_await tx.execute(u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(
                        quoted(table.name), quoted(c.name), typeName(c.type)));
            }
            for (const auto &index : table.indexes) {
                QStringList indexed;
                for (const auto &c : index.columns)
                    indexed << quoted(c) + u" ASC"_s;
                // Index names are shared by the whole SQLite database, hence the table name in
                // front: index by_date on table notes becomes notes_by_date. IF NOT EXISTS leaves
                // an existing index as it is, so changing its columns takes a new name.
                co_await tx.execute(u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s.arg(
                    quoted(table.name + u"_"_s + index.name),
                    quoted(table.name),
                    indexed.join(u", "_s)));
            }
            // triggers follow the current column list
            const QStringList kinds{u"put"_s, u"patch"_s, u"delete"_s};
            // The column names are written into the trigger bodies, so the triggers are dropped
            // and rebuilt at each open, after the missing columns were added.
            for (const auto &kind : kinds)
                co_await tx.execute(
                    u"DROP TRIGGER IF EXISTS dazz_queue_%1_%2"_s.arg(kind, table.name));
            co_await tx.execute(u"DROP TRIGGER IF EXISTS dazz_keep_id_%1"_s.arg(table.name));
            co_await tx.execute(putTrigger(table));
            co_await tx.execute(patchTrigger(table));
            co_await tx.execute(deleteTrigger(table));
            co_await tx.execute(idGuardTrigger(table));
        }
    };
    co_await m_sql->writeTransaction(body);
}

// Restores what the last session knew. A key that is not stored leaves its field as it was, so a
// new file starts from the default status. m_status is set directly, without a notice, because
// open() has not yet given the database to anyone.
QCoro::Task<> SyncDatabase::loadState()
{
    const SqlRows rows = co_await m_sql->getAll(u"SELECT key, value FROM %1"_s.arg(stateTable()));
    SyncStatus status = m_status;
    for (const auto &row : rows) {
        const QString key = row.value(u"key"_s).text().value_or(QString());
        const SqlValue &value = row.value(u"value"_s);
        if (key == u"has_synced"_s)
            status.hasSynced = value.integer().value_or(0) != 0;
        else if (key == u"last_synced_at"_s)
            status.lastSyncedAt = instantFrom(value);
        else if (key == u"checkpoint"_s)
            m_checkpoint = value.integer().value_or(0);
    }
    const auto refused =
        co_await m_sql->getOptional(u"SELECT COUNT(*) AS n FROM %1"_s.arg(refusedTable()));
    status.refusedWrites = refused ? refused->value(u"n"_s).integer().value_or(0) : 0;
    m_status = status;
}

void SyncDatabase::setStatus(SyncStatus status)
{
    // An unchanged status sends no notice, so callers may set one freely, as the upload loop does
    // for each entry.
    if (status == m_status)
        return;
    m_status = std::move(status);
    // The notice carries a copy, so a listener that calls back in and changes m_status does not
    // alter the value being delivered.
    const SyncStatus copy = m_status;
    m_statusChanges.add(copy);
}

QCoro::Task<std::int64_t> SyncDatabase::uploadQueueCount()
{
    const auto row =
        co_await m_sql->getOptional(u"SELECT COUNT(*) AS n FROM %1"_s.arg(queueTable()));
    co_return row ? row->value(u"n"_s).integer().value_or(0) : 0;
}

// Reads the oldest queued changes in the order they were made, without removing them;
// completeBatch does that once the server has answered. An empty queue gives nullopt, and a limit
// below 1 counts as 1.
QCoro::Task<std::optional<CrudBatch>> SyncDatabase::nextCrudBatch(int limit, std::size_t maxBytes)
{
    // SQLite integers are signed 64-bit, so a larger byte limit is cut to the highest value that
    // can be bound.
    const auto cap = static_cast<std::int64_t>(
        std::min<std::size_t>(maxBytes, std::numeric_limits<std::int64_t>::max()));
    // With a cap of 100 and sizes 40, 50 and 30 the running sums are 40, 90 and 120, so the first
    // two are returned. With sizes 150 and 10 the sums are 150 and 160: only the first comes back,
    // through n = 1, and with its data as NULL. Sizes are counted in bytes, since length() of a
    // text would count characters. The innermost LIMIT bounds how many rows are summed.
    const SqlParams bound{std::max(1, limit), cap};
    // the oldest entries whose data adds up to at most the cap, or the oldest alone; an entry
    // too large to send is not read at all
    const SqlRows rows = co_await m_sql->getAll(
        u"SELECT seq, op, tbl, row_id, size, CASE WHEN size > ?2 THEN NULL ELSE data END AS data "
        u"FROM (SELECT seq, op, tbl, row_id, data, size, SUM(size) OVER (ORDER BY seq ROWS "
        u"UNBOUNDED PRECEDING) AS running, ROW_NUMBER() OVER (ORDER BY seq) AS n FROM (SELECT "
        u"seq, op, tbl, row_id, data, IFNULL(length(CAST(data AS BLOB)), 0) AS size FROM %1 "
        u"ORDER BY seq LIMIT ?1)) WHERE running <= ?2 OR n = 1 ORDER BY seq"_s.arg(queueTable()),
        bound);
    if (rows.empty())
        co_return std::nullopt;
    const auto firstSize = rows.front().value(u"size"_s).integer().value_or(0);
    // When this holds, the batch is that single entry, because every later running sum is above
    // the cap too.
    const bool firstTooLarge = firstSize > cap;
    CrudBatch batch;
    for (const auto &row : rows) {
        CrudEntry entry;
        entry.sequence = row.value(u"seq"_s).integer().value_or(0);
        entry.op = row.value(u"op"_s).text().value_or(QString());
        entry.table = row.value(u"tbl"_s).text().value_or(QString());
        entry.id = row.value(u"row_id"_s).text().value_or(QString());
        if (firstTooLarge) {
            entry.unreadable =
                u"the change is %1 bytes, more than one upload may carry (%2)"_s.arg(firstSize).arg(
                    cap);
        } else if (const auto data = row.value(u"data"_s).text()) {
            // a value JSON cannot hold (an infinite number) makes the recorded text unreadable
            std::string why;
            ordered_json parsed =
                parseBoundedJsonOrDiscarded(data->toUtf8(), kLargeJsonBytes, "the change", &why);
            if (parsed.is_discarded())
                entry.unreadable = QString::fromStdString(why);
            else
                entry.data = std::move(parsed);
        }
        batch.entries.push_back(std::move(entry));
    }
    co_return batch;
}

// Removes a batch from the queue after the server answered, moving refused entries to the refused
// table with their reasons. Copy and delete share one transaction, so a refused change is never in
// neither table. Both arguments are taken by value, so the coroutine owns them across its waits.
QCoro::Task<> SyncDatabase::completeBatch(CrudBatch batch,
                                          std::vector<std::pair<std::int64_t, QString>> refused)
{
    if (batch.entries.empty())
        co_return;
    const std::int64_t now = m_clock->now().time_since_epoch().count();
    const std::int64_t first = batch.entries.front().sequence;
    const std::int64_t last = batch.entries.back().sequence;
    auto body = [&](SqlTransaction &tx) -> QCoro::Task<> {
        // no structured bindings here: g++ 12 mishandles them across a co_await
        for (const auto &entry : refused) {
            // A sequence outside the batch is ignored: its entry would stay in the queue and be
            // recorded as refused at the same time.
            if (entry.first < first || entry.first > last)
                continue;
            // the recorded text is kept as it is, readable or not
            const SqlParams params{entry.first, entry.second, now};
            co_await tx.execute(u"INSERT OR REPLACE INTO %1 (seq, op, tbl, row_id, data, reason, "
                                u"refused_at) SELECT seq, op, tbl, row_id, data, ?2, ?3 FROM %2 "
                                u"WHERE seq = ?1"_s.arg(refusedTable(), queueTable()),
                                params);
        }
        // The range takes everything between first and last. That fits a batch from nextCrudBatch,
        // which is an unbroken run from the oldest entry; one with entries picked out would delete
        // the gaps unsent.
        const SqlParams range{first, last};
        co_await tx.execute(u"DELETE FROM %1 WHERE seq >= ? AND seq <= ?"_s.arg(queueTable()),
                            range);
    };
    co_await m_sql->writeTransaction(body);
    if (!refused.empty()) {
        // Counted afresh instead of added up, because INSERT OR REPLACE may have replaced a row
        // already counted.
        const auto row =
            co_await m_sql->getOptional(u"SELECT COUNT(*) AS n FROM %1"_s.arg(refusedTable()));
        SyncStatus next = m_status;
        next.refusedWrites = row ? row->value(u"n"_s).integer().value_or(0) : 0;
        setStatus(next);
    }
}

QCoro::Task<std::vector<RefusedWrite>> SyncDatabase::refusedWrites()
{
    const SqlRows rows = co_await m_sql->getAll(
        u"SELECT op, tbl, row_id, data, reason FROM %1 ORDER BY seq"_s.arg(refusedTable()));
    std::vector<RefusedWrite> writes;
    for (const auto &row : rows) {
        writes.push_back(RefusedWrite{row.value(u"op"_s).text().value_or(QString()),
                                      row.value(u"tbl"_s).text().value_or(QString()),
                                      row.value(u"row_id"_s).text().value_or(QString()),
                                      row.value(u"reason"_s).text().value_or(QString()),
                                      row.value(u"data"_s).text()});
    }
    co_return writes;
}

// Gives the last sequence number ever used when the queue is empty, or -1 while something waits.
// The sequence table remembers the number after the entries are deleted, so applyDownload can tell
// whether a write came and went in the meantime. Before the first local write it has no row for
// the queue, and the mark is 0.
QCoro::Task<std::int64_t> SyncDatabase::queueMark()
{
    const auto row = co_await m_sql->getOptional(
        u"SELECT (SELECT COUNT(*) FROM %1) AS n, "
        u"(SELECT seq FROM sqlite_sequence WHERE name = '%1') AS s"_s.arg(queueTable()));
    if (!row || row->value(u"n"_s).integer().value_or(0) > 0)
        co_return -1;
    co_return row->value(u"s"_s).integer().value_or(0);
}

// Applies a download only if the queue is empty and its mark is unchanged; otherwise it returns
// false and changes nothing, and the same checkpoint is asked for again. Say the mark was 7 when
// the request left: a write made and uploaded during the wait leaves an empty queue at 8, and the
// answer, which may predate that write, is dropped.
QCoro::Task<bool> SyncDatabase::applyDownload(std::vector<DownloadedChange> changes,
                                              std::int64_t checkpoint,
                                              std::int64_t queueMark)
{
    const Instant now = m_clock->now();
    // Capturing by reference works because this coroutine, and with it the arguments, stays
    // suspended until the transaction has ended.
    auto body = [&](SqlTransaction &tx) -> QCoro::Task<bool> {
        // inside the writer's transaction no local write can slip in between test and apply
        const auto row = co_await tx.getOptional(
            u"SELECT (SELECT COUNT(*) FROM %1) AS n, "
            u"(SELECT seq FROM sqlite_sequence WHERE name = '%1') AS s"_s.arg(queueTable()));
        // A SELECT of two subqueries without a FROM gives exactly one row, so row needs no test.
        const bool queued = row->value(u"n"_s).integer().value_or(0) > 0;
        if (queueMark < 0 || queued || row->value(u"s"_s).integer().value_or(0) != queueMark)
            co_return false;
        // From here to the delete below, the queue triggers see this row and stay silent; without
        // it each downloaded row would be queued and sent back. A rollback removes it as well.
        co_await tx.execute(u"INSERT INTO %1 (flag) VALUES (1)"_s.arg(applyingTable()));
        for (const auto &change : changes) {
            const SyncTable *table = m_schema.table(change.table);
            if (!table) {
                logger().warning(
                    u"download skipped a row of an unknown table: %1"_s.arg(change.table));
                continue;
            }
            if (change.op != u"DELETE"_s && !change.data.is_object()) {
                logger().warning(u"download skipped a row without columns: table=%1 id=%2"_s.arg(
                    change.table, change.id));
                continue;
            }
            if (change.op == u"DELETE"_s) {
                SqlParams key;
                key.push_back(change.id);
                co_await tx.execute(u"DELETE FROM %1 WHERE id = ?"_s.arg(quoted(table->name)), key);
                continue;
            }
            QStringList names;
            names << u"id"_s;
            QStringList marks;
            marks << u"?"_s;
            SqlParams values;
            values.push_back(change.id);
            // The statement is built from the local schema, so a column the server sends but the
            // schema lacks is dropped, and one the server leaves out becomes NULL. The row is
            // replaced whole, not patched.
            for (const auto &c : table->columns) {
                names << quoted(c.name);
                marks << u"?"_s;
                const std::string key = c.name.toStdString();
                values.push_back(change.data.is_object() && change.data.contains(key)
                                     ? valueFromJson(change.data.at(key))
                                     : SqlValue());
            }
            co_await tx.execute(u"INSERT OR REPLACE INTO %1 (%2) VALUES (%3)"_s.arg(
                                    quoted(table->name), names.join(u", "_s), marks.join(u", "_s)),
                                values);
        }
        co_await tx.execute(u"DELETE FROM %1"_s.arg(applyingTable()));
        const QString upsert =
            u"INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)"_s.arg(stateTable());
        // The checkpoint is saved in the transaction that applies the rows, so a crash leaves
        // either both or neither.
        const std::vector<std::pair<QString, SqlValue>> state{
            {u"checkpoint"_s, SqlValue(checkpoint)},
            {u"has_synced"_s, SqlValue(1)},
            {u"last_synced_at"_s,
             SqlValue(static_cast<std::int64_t>(now.time_since_epoch().count()))}};
        for (const auto &[key, value] : state) {
            SqlParams pair;
            pair.push_back(key);
            pair.push_back(value);
            co_await tx.execute(upsert, pair);
        }
        co_return true;
    };
    const bool applied = co_await m_sql->writeTransaction(body);
    // The fields in memory follow only after the commit; had the transaction thrown, m_checkpoint
    // would still match the file.
    if (applied) {
        m_checkpoint = checkpoint;
        SyncStatus next = m_status;
        next.hasSynced = true;
        next.lastSyncedAt = now;
        next.downloadError = nullptr;
        setStatus(next);
    }
    co_return applied;
}

// Ends all waits in pause(), including the timed ones after a failure, so a new local write also
// cuts a retry delay short. It runs after commits that touch the queue, entries removed by
// completeBatch included, which is how downloadOnce learns that the queue is empty.
void SyncDatabase::wakeLoops()
{
    // Counted before the loops resume, and counted even when none sleeps: a loop about to sleep
    // compares the number and stays awake.
    ++m_wakeups;
    // The list is taken over first, because a resumed loop may pause again at once; its new entry
    // then waits for the next wake-up and does not disturb this walk.
    const auto paused = std::exchange(m_paused, {});
    for (Pause *p : paused) {
        // Stops the timer, which would otherwise fire later on a Pause that no longer exists.
        p->timer.reset();
        p->resume();
    }
}

// Sleeps until wakeLoops runs, or at most for delay if one is given. Callers read m_wakeups before
// they query the queue and pass it here: if they read 4 and a commit has made it 5 since, the wait
// is skipped and the queue is read again.
QCoro::Task<> SyncDatabase::pause(std::optional<std::chrono::milliseconds> delay,
                                  std::optional<std::uint64_t> wakeupsSeen)
{
    // a loop whose statement was in flight at disconnect must not go to sleep for good
    if (!m_connected)
        co_return;
    // nor one that read the queue just before a write was committed and woke nobody
    if (wakeupsSeen && *wakeupsSeen != m_wakeups)
        co_return;
    const auto self = shared_from_this();
    // Lives in this coroutine's frame; its address stands in m_paused just as long as the wait
    // lasts.
    Pause state;
    co_await PauseAwaiter<Pause>{&state,
                                 &m_paused,
                                 m_clock,
                                 delay.value_or(std::chrono::milliseconds(0)),
                                 delay.has_value()};
}

// Starts both loops and returns without waiting for a first sync. On a database that is already
// connected it ends the old connection first.
QCoro::Task<> SyncDatabase::connect(std::shared_ptr<SyncConnector> connector,
                                    std::chrono::milliseconds retryDelay)
{
    if (m_sql->isClosing())
        throw ClosedPoolError();
    if (m_connected)
        co_await disconnect();
    m_connector = std::move(connector);
    m_retryDelay = retryDelay;
    // Cached credentials came from the previous connector, so the new one is asked for its own.
    m_credentials.reset();
    m_connected = true;
    // Each loop carries the number it was started with. If loops run as 1, a disconnect makes it 2
    // and the next connect 3, so an old loop still waiting on a reply stops even though
    // m_connected is true again.
    const auto generation = ++m_generation;
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    SyncStatus next = m_status;
    next.connected = true;
    setStatus(next);
    fireAndForget(uploadLoop(shared_from_this(), generation), u"sync upload loop"_s);
    fireAndForget(downloadLoop(shared_from_this(), generation), u"sync download loop"_s);
    co_return;
}

QCoro::Task<> SyncDatabase::disconnect()
{
    disconnectNow();
    co_return;
}

void SyncDatabase::disconnectNow()
{
    if (!m_connected)
        return;
    // Both change before the aborts and the wake-up below, since the coroutines these resume check
    // them to decide whether to go on.
    m_connected = false;
    ++m_generation;
    // the connector's clients may go right after this; its upload under way sees it and stops
    m_connector.reset();
    if (m_downloadReply)
        m_downloadReply->abort();
    if (m_peekReply)
        m_peekReply->abort();
    // Sleeping loops must run once more to see that they are over; otherwise their frames, each
    // holding the database alive, would stay for good.
    wakeLoops();
    SyncStatus next = m_status;
    next.connected = false;
    next.downloading = false;
    next.uploading = false;
    setStatus(next);
}

QCoro::Task<> SyncDatabase::close()
{
    // Keeps the database alive across the waits, even if the caller lets go of its pointer
    // meanwhile.
    const auto self = shared_from_this();
    co_await disconnect();
    m_commits.cancel();
    co_await m_sql->close();
}

// Asks the connector once and then answers from the cache, until fetchChanges drops it after a 401
// or 403 or a new connect clears it.
QCoro::Task<SyncCredentials> SyncDatabase::credentials()
{
    if (!m_credentials) {
        if (!m_connector)
            throw SyncError(u"the sync client is not connected"_s);
        m_credentials = co_await m_connector->fetchCredentials();
    }
    // QCoro 0.8 moves from an lvalue given to co_return; keep the cached copy
    co_return SyncCredentials(*m_credentials);
}

// Sends the queue through the connector until the connection ends. Each round looks at the oldest
// entry only to learn whether there is work; the connector reads and completes its own batches.
// isRunning is checked after each wait because a disconnect may have taken the connector away.
QCoro::Task<> SyncDatabase::uploadLoop(std::shared_ptr<SyncDatabase> self, std::uint64_t generation)
{
    std::optional<std::int64_t> oldestBeforeLastCall;
    int failures = 0;
    while (self->isRunning(generation)) {
        std::exception_ptr failure;
        try {
            // Read before the queue, so a write committed between the query and the pause is
            // noticed.
            const std::uint64_t wakeups = self->m_wakeups;
            const auto batch = co_await self->nextCrudBatch(1);
            if (!self->isRunning(generation))
                break;
            if (!batch) {
                oldestBeforeLastCall.reset();
                co_await self->pause(std::nullopt, wakeups);
                continue;
            }
            const std::int64_t oldest = batch->entries.front().sequence;
            // The oldest entry must be gone after a successful upload. If entry 5 was the oldest
            // before the call and still is, the connector returned without completing it; the
            // throw leads to the retry delay, where a plain repeat would spin without pause.
            if (oldestBeforeLastCall == oldest) {
                oldestBeforeLastCall.reset();
                throw SyncError(u"the upload returned without completing its batch"_s);
            }
            oldestBeforeLastCall = oldest;
            SyncStatus busy = self->m_status;
            busy.uploading = true;
            self->setStatus(busy);
            // what another device added to a list column meanwhile is kept, not overwritten
            co_await self->mergeListsWithServer();
            if (!self->isRunning(generation))
                break;
            // not kept alive here: the connector goes with its connection (see disconnectNow)
            co_await self->m_connector->uploadData(*self);
            if (!self->isRunning(generation))
                break;
            failures = 0;
            SyncStatus ok = self->m_status;
            ok.uploading = false;
            ok.uploadError = nullptr;
            self->setStatus(ok);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        // An error caused by the disconnect itself is neither logged nor shown in the status.
        if (!self->isRunning(generation))
            break;
        // After a failure the same entry is expected to be the oldest again, so the retry must not
        // be taken for an upload that completed nothing.
        oldestBeforeLastCall.reset();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            logger().warning(u"sync upload failed: %1"_s.arg(describeException(e)));
        }
        SyncStatus failed = self->m_status;
        failed.uploading = false;
        failed.uploadError = failure;
        self->setStatus(failed);
        co_await self->pause(self->retryDelayAfter(++failures));
    }
}

// Doubles the base delay with each failure in a row: from 1 second, failures 1, 2 and 3 wait 1, 2
// and 4 seconds, as far as kMaxRetryDelay allows.
std::chrono::milliseconds SyncDatabase::retryDelayAfter(int failures) const
{
    // a backend that is down or overloaded is not asked every few seconds for hours
    std::chrono::milliseconds delay = m_retryDelay;
    for (int i = 1; i < failures && delay < kMaxRetryDelay; ++i)
        delay *= 2;
    // Doubling can step past the limit, so it is cut back here; a base delay set above the limit
    // is used as it is.
    return std::min(delay, std::max(kMaxRetryDelay, m_retryDelay));
}

// Asks the server for the changes after m_checkpoint and parses them, without applying any. The
// download loop calls it with longPoll, so the server may hold the request open;
// mergeListsWithServer calls it with wait=0. After a disconnect it returns with answered false,
// and callers must then do nothing with the result.
QCoro::Task<SyncDatabase::ServerChanges> SyncDatabase::fetchChanges(bool longPoll)
{
    const auto self = shared_from_this();
    const SyncCredentials creds = co_await credentials();
    if (!m_connected)
        co_return ServerChanges{};
    const QUrl base(creds.endpoint);
    if (!base.isValid() || base.host().isEmpty()
        || (base.scheme() != u"http"_s && base.scheme() != u"https"_s))
        throw SyncError(u"the sync endpoint is not an absolute http(s) address: %1"_s.arg(
            base.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    QUrl url = base;
    // One trailing slash is dropped before the fixed path is added: /base and /base/ both give
    // /base/api/sync/stream.
    url.setPath(base.path().chopped(base.path().endsWith(u'/') ? 1 : 0) + u"/api/sync/stream"_s);
    QUrlQuery query;
    query.addQueryItem(u"checkpoint"_s, QString::number(m_checkpoint));
    if (!longPoll)
        query.addQueryItem(u"wait"_s, u"0"_s);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer " + creds.token.toUtf8());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    // only the download loop's own request shows as downloading
    if (longPoll) {
        SyncStatus busy = m_status;
        busy.downloading = true;
        setStatus(busy);
    }
    // The two loops can have a request open at the same time, so each kind has its own field and
    // disconnectNow can abort both.
    QNetworkReply *reply = m_network->get(request);
    (longPoll ? m_downloadReply : m_peekReply) = reply;
    const bool inTime = co_await finishWithin(reply, *m_clock, m_options.downloadDeadline);
    // What is needed is copied out before deleteLater, as the reply may be gone after a later
    // wait.
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    ServerChanges answer;
    if (!m_connected)
        co_return answer;
    answer.answered = true;
    if (longPoll) {
        SyncStatus idle = m_status;
        idle.downloading = false;
        setStatus(idle);
    }
    // The checks run from the most to the least specific: deadline, HTTP status, then network
    // error. Qt also reports an error for a 404, so the status goes first to put the server's own
    // text into the message. Status 0 means that no HTTP answer came, which leaves it to the last
    // check.
    if (!inTime)
        throw TimeoutError(u"sync download"_s, m_options.downloadDeadline);
    if (status == 401 || status == 403)
        m_credentials.reset(); // the token expired or was revoked; ask for a new one
    if (status != 0 && (status < 200 || status > 299))
        throw SyncError(
            u"sync/stream responded %1: %2"_s.arg(status).arg(QString::fromUtf8(body.left(2000))));
    if (error != QNetworkReply::NoError)
        throw SyncError(u"sync download failed: %1"_s.arg(errorText));

    std::string why;
    auto json = parseBoundedJsonOrDiscarded(body, kLargeJsonBytes, "the download", &why);
    if (json.is_discarded())
        throw SyncError(
            u"sync download answer is unreadable: %1"_s.arg(QString::fromStdString(why)));
    // The answer is refused as a whole without an integer checkpoint, since applyDownload would
    // have no position to store.
    if (!json.is_object() || !json.contains("checkpoint")
        || !json["checkpoint"].is_number_integer())
        throw SyncError(u"sync download answer is not a checkpoint"_s);
    answer.checkpoint = json["checkpoint"].get<std::int64_t>();
    if (json.contains("changes") && json["changes"].is_array()) {
        std::size_t index = 0;
        for (auto &item : json["changes"]) {
            const auto text = [&item](const char *key) -> std::optional<QString> {
                const auto it = item.is_object() ? item.find(key) : item.end();
                if (it == item.end() || !it->is_string())
                    return std::nullopt;
                return QString::fromStdString(it->get_ref<const std::string &>());
            };
            const auto table = text("table");
            const auto id = text("id");
            // A missing op means PUT, but an op that is present and not a string makes the change
            // invalid, so the two cases are kept apart.
            const bool hasOp = item.is_object() && item.contains("op");
            const auto op = hasOp ? text("op") : std::optional<QString>(u"PUT"_s);
            // Raised before the test, so skipped changes count too; the log subtracts 1 and gives
            // the position in the array, starting at 0.
            ++index;
            if (!table || !id || !op || (*op != u"PUT"_s && *op != u"DELETE"_s)) {
                logger().warning(
                    u"download skipped change %1: it names no table, id and op"_s.arg(index - 1));
                continue;
            }
            DownloadedChange change;
            change.op = *op;
            change.table = *table;
            change.id = *id;
            if (item.contains("data"))
                change.data = std::move(item["data"]);
            answer.changes.push_back(std::move(change));
        }
    }
    co_return answer;
}

// One round of the download loop: wait for an empty queue, ask the server, apply. The mark is
// taken before the request, so that applyDownload can detect a local write made while the server
// held the request open.
QCoro::Task<> SyncDatabase::downloadOnce()
{
    const auto self = shared_from_this();
    // local changes go up first, so a download never overwrites them (see applyDownload)
    std::uint64_t wakeups = m_wakeups;
    std::int64_t mark = co_await queueMark();
    while (mark < 0) {
        co_await pause(std::nullopt, wakeups);
        if (!m_connected)
            co_return;
        wakeups = m_wakeups;
        mark = co_await queueMark();
    }
    ServerChanges answer = co_await fetchChanges(true);
    if (!answer.answered)
        co_return;
    // A false result needs no handling: the checkpoint has not moved, so the next round fetches
    // the same changes again after the queue has emptied.
    co_await applyDownload(std::move(answer.changes), answer.checkpoint, mark);
}

// Before an upload, folds the server's newer list values into the queued changes, so that sending
// them does not undo what other devices added. Only rows with a PATCH that has a base are
// considered, and without one no request is made.
QCoro::Task<> SyncDatabase::mergeListsWithServer()
{
    const auto self = shared_from_this();
    const SqlRows queued = co_await m_sql->getAll(
        u"SELECT DISTINCT tbl, row_id FROM %1 WHERE op = 'PATCH' AND base IS NOT NULL"_s.arg(
            queueTable()));
    if (queued.empty())
        co_return;
    std::set<std::pair<QString, QString>> wanted;
    for (const auto &row : queued) {
        wanted.emplace(row.value(u"tbl"_s).text().value_or(QString()),
                       row.value(u"row_id"_s).text().value_or(QString()));
    }
    // A look ahead only: m_checkpoint stays, so the download loop receives these changes again and
    // applies them in full once the queue is empty.
    const ServerChanges answer = co_await fetchChanges(false);
    if (!answer.answered)
        co_return;
    // the newest server value of each row with a queued list change; a deleted row is not
    // merged (its change is refused as before)
    std::map<std::pair<QString, QString>, ordered_json> server;
    for (const auto &change : answer.changes) {
        const std::pair<QString, QString> key{change.table, change.id};
        if (!wanted.contains(key))
            continue;
        // Changes are walked in the order received, so a later one replaces an earlier one for the
        // same row, and a PUT after a DELETE brings the row back in.
        if (change.op == u"DELETE"_s || !change.data.is_object())
            server.erase(key);
        else
            server[key] = change.data;
    }
    if (server.empty())
        co_return;
    // The queue entries are read again inside this transaction, so changes made while the request
    // was under way are merged too.
    auto body = [this, &server](SqlTransaction &tx) -> QCoro::Task<> {
        co_await tx.execute(u"INSERT INTO %1 (flag) VALUES (1)"_s.arg(applyingTable()));
        for (const auto &entry : server) {
            const SyncTable *table = m_schema.table(entry.first.first);
            if (!table)
                continue;
            co_await mergeRowLists(tx, *table, entry.first.second, entry.second);
        }
        co_await tx.execute(u"DELETE FROM %1"_s.arg(applyingTable()));
    };
    co_await m_sql->writeTransaction(body);
}

// Carries the server's lists through all queued PATCHes of one row, oldest first. Say the server
// holds [a,b] and a change went from [a] to [a,c]: if the merge gives [a,b,c], the entry gets that
// as data and [a,b] as base, the next entry is merged into [a,b,c], and at the end the row itself
// is updated.
QCoro::Task<> SyncDatabase::mergeRowLists(SqlTransaction &tx,
                                          const SyncTable &table,
                                          QString id,
                                          ordered_json serverRow)
{
    // Queued lists are JSON strings, as the columns are recorded as text, while the server may
    // send real arrays; both become text here so they can be compared.
    const auto textOf = [](const ordered_json &value) {
        if (value.is_null())
            return QString();
        return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
    };
    // per list column: the value the next queued change is merged into, and what the row
    // is to hold when its last change was merged into something else
    std::map<QString, QString> theirs;
    std::map<QString, QString> merged;
    for (const auto &c : table.columns) {
        if (c.merge != SyncListMerge::Replace)
            theirs[c.name] = textOf(serverRow.value(c.name.toStdString(), ordered_json()));
    }
    SqlParams key{table.name, id};
    const SqlRows entries = co_await tx.getAll(
        u"SELECT seq, data, base FROM %1 WHERE tbl = ? AND row_id = ? AND op = 'PATCH' "
        u"ORDER BY seq"_s.arg(queueTable()),
        key);
    for (const auto &row : entries) {
        const auto dataText = row.value(u"data"_s).text();
        if (!dataText)
            continue;
        ordered_json data =
            parseBoundedJsonOrDiscarded(dataText->toUtf8(), kLargeJsonBytes, "a queued change");
        const auto baseText = row.value(u"base"_s).text();
        // An entry without a base counts as having none for any column, and mergeSyncedList then
        // gets nullopt instead of the earlier value.
        ordered_json base =
            baseText
                ? parseBoundedJsonOrDiscarded(baseText->toUtf8(), kLargeJsonBytes, "a queued base")
                : ordered_json::object();
        if (!data.is_object())
            continue;
        if (!base.is_object())
            base = ordered_json::object();
        bool changed = false;
        for (const auto &c : table.columns) {
            const std::string name = c.name.toStdString();
            // data holds only the columns this change touched; one it left alone keeps its value
            // in theirs for the next entry.
            if (c.merge == SyncListMerge::Replace || !data.contains(name))
                continue;
            const QString mine = textOf(data[name]);
            const std::optional<QString> before =
                base.contains(name) ? std::optional<QString>(textOf(base[name])) : std::nullopt;
            const QString result = mergeSyncedList(c.merge, before, mine, theirs[c.name]);
            // from now on this change is one from the server's value to the merged one
            base[name] = theirs[c.name].toStdString();
            // Later entries were made on top of this one, so they are merged into its result and
            // not into the server's original value.
            theirs[c.name] = result;
            // Only the last change of a column decides about the row. If an earlier merge differed
            // but the last entry's result equals its own value, the erase below cancels the row
            // update.
            if (result != mine) {
                data[name] = result.toStdString();
                changed = true;
                merged[c.name] = result;
            } else {
                merged.erase(c.name); // the row already holds this change's value
            }
        }
        if (!changed)
            continue;
        SqlParams update{QString::fromStdString(data.dump()),
                         QString::fromStdString(base.dump()),
                         row.value(u"seq"_s).integer().value_or(0)};
        co_await tx.execute(u"UPDATE %1 SET data = ?, base = ? WHERE seq = ?"_s.arg(queueTable()),
                            update);
    }
    // the row shows what will go up; the applying flag keeps this write out of the queue
    for (const auto &column : merged) {
        SqlParams value{column.second, id};
        co_await tx.execute(
            u"UPDATE %1 SET %2 = ? WHERE id = ?"_s.arg(quoted(table.name), quoted(column.first)),
            value);
    }
}

// Repeats downloadOnce until the connection ends. A failure is logged, shown in the status and
// followed by the growing delay, which a commit to the queue can cut short; the upload loop keeps
// its own failure count.
QCoro::Task<> SyncDatabase::downloadLoop(std::shared_ptr<SyncDatabase> self,
                                         std::uint64_t generation)
{
    int failures = 0;
    while (self->isRunning(generation)) {
        std::exception_ptr failure;
        try {
            co_await self->downloadOnce();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            failures = 0;
        // After a success the next request starts at once, with the long poll setting the pace.
        // After a disconnect the loop condition ends it, and the error from the aborted request is
        // not reported.
        if (!failure || !self->isRunning(generation))
            continue;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            logger().warning(u"sync download failed: %1"_s.arg(describeException(e)));
        }
        SyncStatus failed = self->m_status;
        failed.downloading = false;
        failed.downloadError = failure;
        self->setStatus(failed);
        co_await self->pause(self->retryDelayAfter(++failures));
    }
}

} // namespace dazz
