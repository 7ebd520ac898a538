#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace dazz::backend {

// Bytes stored as an SQLite blob.
struct Blob
{
    std::string bytes;
    bool operator==(const Blob &) const = default;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// A failure SQLite reported, with its message.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One result row; columns by name.
class SqlRow
{
public:
    SqlRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<SqlValue> values);

    // Throws StorageError for a column the query did not select.
    const SqlValue &operator[](std::string_view column) const;
    bool isNull(std::string_view column) const;
    // Throw StorageError when the column holds another type (or null).
    std::int64_t integer(std::string_view column) const;
    double real(std::string_view column) const;
    const std::string &text(std::string_view column) const;

private:
    std::shared_ptr<const std::vector<std::string>> m_columns;
    std::vector<SqlValue> m_values;
};

struct ExecResult
{
    std::int64_t changes = 0;
    std::int64_t lastInsertRowId = 0;
};

// The backend's SQLite database file. Every statement takes its outside values as bound
// parameters (?1, :name is not used), never spliced into the SQL text. Any thread: calls are
// serialised, and transaction() holds the database for the whole unit of work.
// Throws StorageError on every failure SQLite reports.
class Storage
{
public:
    explicit Storage(const std::filesystem::path &file);
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;
    ~Storage();

    // Runs fixed SQL (a schema), which may hold several statements and takes no parameters.
    void executeScript(const std::string &sql);
    ExecResult execute(std::string_view sql, const std::vector<SqlValue> &params = {});
    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlValue> &params = {});
    std::optional<SqlRow> queryOne(std::string_view sql, const std::vector<SqlValue> &params = {});

    // Runs `work` inside one transaction: committed when it returns, rolled back when it throws.
    template <typename F>
    auto transaction(F &&work) -> decltype(work())
    {
        const std::lock_guard lock(m_mutex);
        executeScript("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                executeScript("COMMIT");
            } else {
                auto result = work();
                executeScript("COMMIT");
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

private:
    void rollbackQuietly() noexcept;

    sqlite3 *m_db = nullptr;
    std::recursive_mutex m_mutex;
};

} // namespace dazz::backend
