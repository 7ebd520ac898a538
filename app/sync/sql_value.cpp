/*
 * Reads typed values out of a variant and looks up row values by column name or position. The
 * typed getters answer with an empty optional on a type mismatch, while a missing column yields a
 * shared NULL value, so neither case throws.
 */
#include "sync/sql_value.h"

using namespace Qt::StringLiterals;

namespace dazz {

std::optional<std::int64_t> SqlValue::integer() const
{
    if (const auto *value = std::get_if<std::int64_t>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<QString> SqlValue::text() const
{
    if (const auto *value = std::get_if<QString>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<QByteArray> SqlValue::blob() const
{
    if (const auto *value = std::get_if<QByteArray>(&m_value))
        return *value;
    return std::nullopt;
}

std::optional<double> SqlValue::number() const
{
    if (const auto *value = std::get_if<double>(&m_value))
        return *value;
    if (const auto *value = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*value);
    return std::nullopt;
}

QString SqlValue::toDisplayString() const
{
    struct Visitor
    {
        QString operator()(std::monostate) const { return u"NULL"_s; }

        QString operator()(std::int64_t v) const { return QString::number(v); }

        // 17 significant digits are enough to restore any double exactly, at the price of forms
        // such as 0.10000000000000001 for 0.1.
        QString operator()(double v) const { return QString::number(v, 'g', 17); }

        QString operator()(const QString &v) const { return v; }

        QString operator()(const QByteArray &v) const { return u"<blob %1 bytes>"_s.arg(v.size()); }
    };

    return std::visit(Visitor{}, m_value);
}

SqlRow::SqlRow(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{}

const QStringList &SqlRow::columns() const
{
    // A default-constructed row has no column list, so callers get a reference to this static
    // empty one.
    static const QStringList none;
    return m_columns ? *m_columns : none;
}

bool SqlRow::contains(const QString &column) const
{
    return columns().contains(column);
}

const SqlValue &SqlRow::value(const QString &column) const
{
    static const SqlValue null;
    // The first match wins when a result repeats a column name. The NULL above is static because a
    // reference to it is returned.
    const auto index = columns().indexOf(column);
    if (index < 0 || static_cast<std::size_t>(index) >= m_values.size())
        return null;
    return m_values[static_cast<std::size_t>(index)];
}

QString SqlRow::toDisplayString() const
{
    QStringList parts;
    const auto &names = columns();
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // Values beyond the known names are labelled by their index, as in {id: 7, 1: NULL}.
        const auto name = i < static_cast<std::size_t>(names.size())
                              ? names[static_cast<qsizetype>(i)]
                              : QString::number(i);
        parts << name + u": "_s + m_values[i].toDisplayString();
    }
    return u"{"_s + parts.join(u", "_s) + u"}"_s;
}

bool SqlRow::operator==(const SqlRow &other) const
{
    // Compares the names themselves, so rows from different results can be equal without sharing a
    // column list.
    return columns() == other.columns() && m_values == other.m_values;
}

} // namespace dazz
