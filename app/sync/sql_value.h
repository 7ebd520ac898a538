#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dazz {

// One SQLite value: NULL, integer, real, text or blob. Converts from the C++ types the
// statements bind (bool binds as 1 or 0; an empty optional as NULL).
class SqlValue
{
public:
    using Storage = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

    SqlValue() = default;

    SqlValue(std::nullptr_t) {}

    SqlValue(int value)
        : m_value(std::int64_t{value})
    {}

    SqlValue(std::int64_t value)
        : m_value(value)
    {}

    SqlValue(bool value)
        : m_value(std::int64_t{value ? 1 : 0})
    {}

    SqlValue(double value)
        : m_value(value)
    {}

    SqlValue(QString value)
        : m_value(std::move(value))
    {}

    SqlValue(const char16_t *value)
        : m_value(QString::fromUtf16(value))
    {}

    SqlValue(QByteArray value)
        : m_value(std::move(value))
    {}

    template <typename T>
    SqlValue(std::optional<T> value)
    {
        if (value)
            *this = SqlValue(std::move(*value));
    }

    const Storage &storage() const { return m_value; }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }

    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_value); }

    bool isReal() const { return std::holds_alternative<double>(m_value); }

    bool isText() const { return std::holds_alternative<QString>(m_value); }

    bool isBlob() const { return std::holds_alternative<QByteArray>(m_value); }

    // The value when it has exactly that type; no conversions between types.
    std::optional<std::int64_t> integer() const;
    std::optional<QString> text() const;
    std::optional<QByteArray> blob() const;
    // An integer or a real, as a double.
    std::optional<double> number() const;

    // Text form for logs: NULL, the number, or the text.
    QString toDisplayString() const;

    bool operator==(const SqlValue &) const = default;

private:
    Storage m_value;
};

using SqlParams = std::vector<SqlValue>;

// One result row; column names are shared by all rows of a result.
class SqlRow
{
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values);

    const QStringList &columns() const;

    std::size_t size() const { return m_values.size(); }

    const SqlValue &at(std::size_t index) const { return m_values.at(index); }

    const std::vector<SqlValue> &values() const { return m_values; }

    bool contains(const QString &column) const;
    // The column's value; NULL when the row has no such column.
    const SqlValue &value(const QString &column) const;

    QString toDisplayString() const;
    bool operator==(const SqlRow &other) const;

private:
    std::shared_ptr<const QStringList> m_columns;
    std::vector<SqlValue> m_values;
};

using SqlRows = std::vector<SqlRow>;

// What a statement changed.
struct ExecResult
{
    std::int64_t changes = 0;
    std::int64_t lastInsertRowId = 0;
    bool operator==(const ExecResult &) const = default;
};

} // namespace dazz
