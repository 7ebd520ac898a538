/*
 * Maps SQL values and rows to JSON, a row's columns each going through the single-value
 * conversion.
 */
#include "sync/sql_row_json.h"

#include <nlohmann/json.hpp>

#include "sync/sql_value.h"

namespace dazz {

nlohmann::ordered_json sqlValueJson(const SqlValue &value)
{
    if (const auto integer = value.integer())
        return *integer;
    if (value.isReal())
        return *value.number();
    if (const auto text = value.text())
        return text->toStdString();
    return nullptr;
}

nlohmann::ordered_json sqlRowJson(const SqlRow &row)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    const QStringList &columns = row.columns();
    // A repeated column name keeps its first position but takes the later value; fewer values than
    // columns makes at() throw.
    for (qsizetype i = 0; i < columns.size(); ++i)
        json[columns[i].toStdString()] = sqlValueJson(row.at(static_cast<std::size_t>(i)));
    return json;
}

} // namespace dazz
