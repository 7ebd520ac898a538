/*
 * Runs SQL against one SQLite connection and turns its results into C++ values that no longer
 * depend on it. A call takes the recursive mutex, prepares a statement, binds the parameters,
 * steps it and copies out what it needs before the statement is finalised and the lock released.
 * Rows of one query share a single list of column names, and the typed getters look values up in
 * it by name. Failures leave as StorageError, with SQLite's message where it has one.
 */
#include "storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dazz::backend {
namespace {

// The message belongs to the connection, so call this straight after the failing call: a later
// SQLite call on the same handle may replace it.
[[noreturn]] void fail(sqlite3 *db, std::string_view what)
{
    throw StorageError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// One prepared statement, finalised when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3 *db, std::string_view sql)
        : m_db(db)
    {
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, &tail)
            != SQLITE_OK) {
            // Throwing here leaks nothing: SQLite leaves the statement null when preparing fails.
            fail(db, "prepare failed");
        }
        if (!m_statement)
            throw StorageError("prepare failed: empty statement");
        // SQLite compiles only the first statement and points `tail` behind it, so anything
        // further would be dropped silently. "DELETE FROM a; " passes, as only a space is left;
        // "DELETE FROM a; DELETE FROM b" throws. A comment after the semicolon is refused too.
        if (tail && std::any_of(tail, sql.data() + sql.size(), [](char c) {
                return c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != ';';
            })) {
            // the destructor does not run for a constructor that throws
            sqlite3_finalize(std::exchange(m_statement, nullptr));
            throw StorageError("prepare failed: one statement per call");
        }
    }

    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    ~Statement() { sqlite3_finalize(m_statement); }

    void bind(const std::vector<SqlValue> &params)
    {
        // SQLite would treat a parameter left unbound as NULL without an error. The count is the
        // highest parameter index, so ?1 used twice still takes one value.
        if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(m_statement))
            throw StorageError("bind failed: wrong number of parameters");
        // SQLite numbers parameters from 1, the vector from 0.
        for (std::size_t i = 0; i < params.size(); ++i)
            bindOne(static_cast<int>(i) + 1, params[i]);
    }

    // True while a row is ready.
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(m_db, "step failed");
    }

    std::shared_ptr<const std::vector<std::string>> columns() const
    {
        auto names = std::make_shared<std::vector<std::string>>();
        const int count = sqlite3_column_count(m_statement);
        for (int i = 0; i < count; ++i)
            names->emplace_back(sqlite3_column_name(m_statement, i));
        return names;
    }

    std::vector<SqlValue> row() const
    {
        std::vector<SqlValue> values;
        const int count = sqlite3_column_count(m_statement);
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            values.push_back(column(i));
        return values;
    }

private:
    void bindOne(int index, const SqlValue &value)
    {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(value)) {
            rc = sqlite3_bind_null(m_statement, index);
        } else if (const auto *i = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(m_statement, index, *i);
        } else if (const auto *d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(m_statement, index, *d);
        } else if (const auto *s = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's value need not
            // outlive the bind. The explicit length keeps text with embedded zero bytes whole.
            rc = sqlite3_bind_text64(
                m_statement, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            const auto &blob = std::get<Blob>(value).bytes;
            // An empty string's data() is not null, so an empty blob is stored as an empty blob
            // and not as NULL.
            rc =
                sqlite3_bind_blob64(m_statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail(m_db, "bind failed");
    }

    SqlValue column(int i) const
    {
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(m_statement, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_statement, i);
        case SQLITE_TEXT: {
            // Fetch the text before asking for its size: the fetch may convert the value, and the
            // byte count has to describe the converted form.
            const auto *text = sqlite3_column_text(m_statement, i);
            return std::string(reinterpret_cast<const char *>(text),
                               static_cast<std::size_t>(sqlite3_column_bytes(m_statement, i)));
        }
        case SQLITE_BLOB: {
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, i));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, i));
            // SQLite returns a null pointer for a zero-length blob, from which a std::string must
            // not be built.
            return Blob{bytes ? std::string(bytes, size) : std::string()};
        }
        default:
            return nullptr;
        }
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

template <typename T>
const T &typed(const SqlValue &value, std::string_view column)
{
    if (const auto *held = std::get_if<T>(&value))
        return *held;
    throw StorageError("column " + std::string(column) + " has another type");
}

} // namespace

SqlRow::SqlRow(std::shared_ptr<const std::vector<std::string>> columns,
               std::vector<SqlValue> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{}

// A linear search in which the first match wins: if a join selects two columns called "id", the
// second can't be reached without an alias. The reference lives as long as the row.
const SqlValue &SqlRow::operator[](std::string_view column) const
{
    const auto it = std::find(m_columns->begin(), m_columns->end(), column);
    if (it == m_columns->end())
        throw StorageError("no column " + std::string(column));
    return m_values[static_cast<std::size_t>(it - m_columns->begin())];
}

bool SqlRow::isNull(std::string_view column) const
{
    return std::holds_alternative<std::nullptr_t>((*this)[column]);
}

std::int64_t SqlRow::integer(std::string_view column) const
{
    return typed<std::int64_t>((*this)[column], column);
}

// Accepts integers as well, since SQLite may hand back a whole number as one: a stored 3 reads as
// 3.0. Text, blobs and null still throw.
double SqlRow::real(std::string_view column) const
{
    const SqlValue &value = (*this)[column];
    if (const auto *i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    return typed<double>(value, column);
}

const std::string &SqlRow::text(std::string_view column) const
{
    return typed<std::string>((*this)[column], column);
}

Storage::Storage(const std::filesystem::path &file)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // accounts and synced rows: owner-only, and SQLite gives its journal files the same mode
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // The mode given to open counts only when the file is created; fchmod also narrows a file that
    // was already there.
    if (fd < 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        // Copied before close, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        throw StorageError("cannot create " + file.string() + " owner-only: " + reason);
    }
    ::close(fd);
    if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // A failed open usually still yields a handle that has to be closed, and the destructor
        // won't run after this throw. The message is copied first because it belongs to that
        // handle.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StorageError("cannot open " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // Foreign key enforcement is a setting of the connection, not of the file, so it must be
    // switched on at each open.
    executeScript("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;");
}

Storage::~Storage()
{
    sqlite3_close_v2(m_db);
}

void Storage::executeScript(const std::string &sql)
{
    // The mutex has to be recursive: transaction() already holds it when it calls this, and its
    // work calls query and execute on the same thread.
    const std::lock_guard lock(m_mutex);
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StorageError("script failed: " + message);
    }
}

ExecResult Storage::execute(std::string_view sql, const std::vector<SqlValue> &params)
{
    const std::lock_guard lock(m_mutex);
    Statement statement(m_db, sql);
    statement.bind(params);
    while (statement.step()) {
    }
    // Both numbers are connection-wide, so they are read while the lock still keeps other threads'
    // writes out. A statement that is no INSERT, UPDATE or DELETE leaves the values of an earlier
    // one.
    return {sqlite3_changes64(m_db), sqlite3_last_insert_rowid(m_db)};
}

std::vector<SqlRow> Storage::query(std::string_view sql, const std::vector<SqlValue> &params)
{
    const std::lock_guard lock(m_mutex);
    Statement statement(m_db, sql);
    statement.bind(params);
    const auto columns = statement.columns();
    std::vector<SqlRow> rows;
    while (statement.step())
        rows.emplace_back(columns, statement.row());
    return rows;
}

std::optional<SqlRow> Storage::queryOne(std::string_view sql, const std::vector<SqlValue> &params)
{
    // Fetches the whole result and drops all but the first row, so a query that can match many
    // should carry its own LIMIT.
    auto rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// Called from the catch block of transaction(), with the mutex held. A failing ROLLBACK is ignored
// so that the exception already under way reaches the caller.
void Storage::rollbackQuietly() noexcept
{
    // nothing to do when SQLite already rolled back on its own (e.g. after SQLITE_FULL)
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace dazz::backend
