#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

namespace dazz::project_rows {

// The statements of the kit table; every "?" is a bound parameter.
inline constexpr char16_t kWatchCollectionSql[] = u"SELECT * FROM projects WHERE isWishList = 0";
inline constexpr char16_t kWatchWishlistSql[] = u"SELECT * FROM projects WHERE isWishList = 1";
inline constexpr char16_t kSelectRowSql[] = u"SELECT * FROM projects WHERE id = ?";
inline constexpr char16_t kDeleteSql[] = u"DELETE FROM projects WHERE id = ?";
inline constexpr char16_t kSelectColourIssuesSql[] =
    u"SELECT colourIssues FROM projects WHERE id = ?";
inline constexpr char16_t kUpdateColourIssuesSql[] =
    u"UPDATE projects SET colourIssues = ? WHERE id = ?";
inline constexpr char16_t kSelectLeftoversSql[] = u"SELECT leftovers FROM projects WHERE id = ?";
inline constexpr char16_t kUpdateLeftoversSql[] = u"UPDATE projects SET leftovers = ? WHERE id = ?";
inline constexpr char16_t kSelectTagsSql[] = u"SELECT tags FROM projects WHERE id = ?";
inline constexpr char16_t kUpdateTagsSql[] = u"UPDATE projects SET tags = ? WHERE id = ?";
inline constexpr char16_t kSelectWorkLogSql[] = u"SELECT workLogRecords FROM projects WHERE id = ?";
inline constexpr char16_t kUpdateWorkLogSql[] =
    u"UPDATE projects SET workLogRecords = ? WHERE id = ?";
inline constexpr char16_t kSelectProgressImagesSql[] =
    u"SELECT progressImages FROM projects WHERE id = ?";
inline constexpr char16_t kUpdateProgressImagesSql[] =
    u"UPDATE projects SET progressImages = ? WHERE id = ?";

// The 30 columns every insert and full update writes, in order (the table's columns without
// imageKey, which the app never writes).
const QStringList &writeColumns();
// Columns that hold JSON text or NULL.
bool isJsonColumn(const QString &column);

// "INSERT OR REPLACE INTO projects (id, <30 columns>) VALUES (<31 ?>)".
const QString &insertSql();
// "UPDATE projects SET <column> = ?, ... WHERE id = ?".
const QString &updateSql();

// Steps from a row of "SELECT *" (an object of column values) to the kit's JSON form: the id
// becomes "documentID", isWishList a boolean (only 1 or true is true), and each JSON column
// its parsed value (null for NULL, empty or non-text). Throws dazz::Error for a JSON column
// whose text is not JSON.
nlohmann::ordered_json kitJsonFromRow(const nlohmann::ordered_json &row);

} // namespace dazz::project_rows
