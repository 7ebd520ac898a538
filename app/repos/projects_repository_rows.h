#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

namespace dazz::project_rows {

// The statements of the kit table; every "?" is a bound parameter.
inline const QString kWatchCollectionSql =
    QStringLiteral("SELECT * FROM projects WHERE isWishList = 0");
inline const QString kWatchWishlistSql =
    QStringLiteral("SELECT * FROM projects WHERE isWishList = 1");
inline const QString kWatchUnlistedSql =
    QStringLiteral("SELECT id FROM projects WHERE isWishList IS NOT 0 AND isWishList IS NOT 1");
inline const QString kSelectRowSql = QStringLiteral("SELECT * FROM projects WHERE id = ?");
inline const QString kDeleteSql = QStringLiteral("DELETE FROM projects WHERE id = ?");
inline const QString kSelectColourIssuesSql =
    QStringLiteral("SELECT colourIssues FROM projects WHERE id = ?");
inline const QString kUpdateColourIssuesSql =
    QStringLiteral("UPDATE projects SET colourIssues = ? WHERE id = ?");
inline const QString kSelectLeftoversSql =
    QStringLiteral("SELECT leftovers FROM projects WHERE id = ?");
inline const QString kUpdateLeftoversSql =
    QStringLiteral("UPDATE projects SET leftovers = ? WHERE id = ?");
inline const QString kSelectTagsSql = QStringLiteral("SELECT tags FROM projects WHERE id = ?");
inline const QString kUpdateTagsSql = QStringLiteral("UPDATE projects SET tags = ? WHERE id = ?");
inline const QString kSelectWorkLogSql =
    QStringLiteral("SELECT workLogRecords FROM projects WHERE id = ?");
inline const QString kUpdateWorkLogSql =
    QStringLiteral("UPDATE projects SET workLogRecords = ? WHERE id = ?");
inline const QString kSelectImageUrlSql =
    QStringLiteral("SELECT imageUrl FROM projects WHERE id = ?");
inline const QString kUpdateImageUrlSql =
    QStringLiteral("UPDATE projects SET imageUrl = ? WHERE id = ?");
inline const QString kSelectProgressImagesSql =
    QStringLiteral("SELECT progressImages FROM projects WHERE id = ?");
inline const QString kUpdateProgressImagesSql =
    QStringLiteral("UPDATE projects SET progressImages = ? WHERE id = ?");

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
