/*
 * Builds the SQL text for whole-row writes of the projects table and turns a row read back from it
 * into a kit's JSON form. One column list drives both statements, so the values bound to either
 * have to follow its order. The JSON column test decides which values are parsed on reading and
 * which pass through unchanged.
 */
#include "repos/projects_repository_rows.h"

#include <nlohmann/json.hpp>

#include "utils/bounded_json.h"
#include "utils/error.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz::project_rows {

const QStringList &writeColumns()
{
    static const QStringList columns = {
        u"imageUrl"_s,       u"projectName"_s,
        u"isWishList"_s,     u"dimensions"_s,
        u"obtainedFrom"_s,   u"obtainedFromUrl"_s,
        u"artistName"_s,     u"cost"_s,
        u"shippingCost"_s,   u"taxCost"_s,
        u"numberOfColors"_s, u"numberOfDrills"_s,
        u"drillType"_s,      u"fullOrPartialDrillType"_s,
        u"status"_s,         u"dateOrdered"_s,
        u"dateReceived"_s,   u"dateStarted"_s,
        u"dateFinished"_s,   u"dateAbandoned"_s,
        u"priceSold"_s,      u"notes"_s,
        u"rating"_s,         u"workLogRecords"_s,
        u"bagsRequired"_s,   u"progressImages"_s,
        u"colourIssues"_s,   u"leftovers"_s,
        u"tags"_s,           u"currency"_s,
    };
    return columns;
}

bool isJsonColumn(const QString &column)
{
    static const QStringList columns = {
        u"dimensions"_s,
        u"workLogRecords"_s,
        u"bagsRequired"_s,
        u"progressImages"_s,
        u"colourIssues"_s,
        u"leftovers"_s,
        u"tags"_s,
    };
    return columns.contains(column);
}

const QString &insertSql()
{
    static const QString sql = []() -> QString {
        QStringList marks;
        // The bound is inclusive to give one mark more than there are columns, for the id in
        // front: 30 columns give 31 marks.
        for (qsizetype i = 0; i <= writeColumns().size(); ++i)
            marks.append(u"?"_s);
        return u"INSERT OR REPLACE INTO projects (id, "_s + writeColumns().join(u", "_s)
               + u") VALUES ("_s + marks.join(u", "_s) + u")"_s;
    }();
    return sql;
}

const QString &updateSql()
{
    static const QString sql = []() -> QString {
        QStringList assignments;
        for (const QString &column : writeColumns())
            assignments.append(column + u" = ?"_s);
        // The id is the last parameter here, after the column values, while insertSql() takes it
        // first; the two parameter lists are not interchangeable.
        return u"UPDATE projects SET "_s + assignments.join(u", "_s) + u" WHERE id = ?"_s;
    }();
    return sql;
}

Json kitJsonFromRow(const Json &row)
{
    Json kit = Json::object();
    for (const auto &[column, value] : row.items()) {
        const QString name = QString::fromStdString(column);
        if (name == u"id"_s) {
            kit["documentID"] = value;
        } else if (name == u"isWishList"_s) {
            // A number 1 or a true gives true; 0, 2, null and the text "1" all give false.
            kit[column] = (value.is_number() && value == 1) || (value.is_boolean() && value);
        } else if (isJsonColumn(name)) {
            // Empty text is not valid JSON and would throw below, so it is caught here and read
            // like NULL.
            if (!value.is_string() || value.get_ref<const std::string &>().empty()) {
                kit[column] = nullptr;
                continue;
            }
            const auto &text = value.get_ref<const std::string &>();
            std::string why;
            Json parsed = parseBoundedJsonOrDiscarded(text, kRowJsonBytes, "the column", &why);
            // the reason, not the text: a kit's columns are the user's data
            if (parsed.is_discarded())
                throw Error(u"column %1: %2"_s.arg(name, QString::fromStdString(why)));
            kit[column] = std::move(parsed);
        } else {
            kit[column] = value;
        }
    }
    return kit;
}

} // namespace dazz::project_rows
