#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "models/color_code_item.h"
#include "models/currency.h"
#include "models/project.h"
#include "models/tag.h"
#include "repos/drills_stock_repository.h"
#include "sync/sql_value.h"
#include "utils/clock.h"

namespace dazz {

class AppLocalizations;
class ColorCodesService;

// How a colour id reads in the tables.
struct ColorLabel
{
    QString code;
    QString name;
    QString catalogue;

    bool operator==(const ColorLabel &) const = default;
};

using ColorLabels = std::function<ColorLabel(const QString &colorId)>;

// The custom colours first (by id), then the catalogues; an unknown id reads as itself.
ColorLabels makeColorLabels(const ColorCodesService &catalogues,
                            const QList<ColorCodeItem> &customColors,
                            const AppLocalizations &l10n);

// One spreadsheet: rows of values, the heading row first.
using CsvTable = QList<QStringList>;

// Photo link to its path inside the archive.
using PhotoPaths = QHash<QString, QString>;

// Builds the six spreadsheets of an export from the records, in the user's language. Every
// value is text; names that a spreadsheet would run as a formula get a leading "'".
class CollectionTables
{
public:
    CollectionTables(const AppLocalizations &l10n, ColorLabels labels, Currency accountDefault);

    CsvTable projects(const QList<Project> &kits, const QList<Tag> &tags) const;
    CsvTable projectColors(const QList<Project> &kits) const;
    CsvTable workLog(const QList<Project> &kits) const;
    // With `photoFiles` the table gets its File column.
    CsvTable photos(const QList<Project> &kits, const std::optional<PhotoPaths> &photoFiles) const;
    CsvTable drillStock(const std::vector<CombinedStockRecord> &stock) const;
    CsvTable customColors(const QList<ColorCodeItem> &colors) const;

    // Two decimals with a point, trailing zeros and a bare point dropped; empty for none.
    static QString number(std::optional<double> value);
    // UTF-8 with a byte-order mark, "," between fields, CR LF between rows, none after the
    // last; fields with a comma, quote, CR or LF are quoted with inner quotes doubled.
    static QByteArray csvBytes(const CsvTable &table);
    // A text as a cell: one starting with = + - or @ gets a leading "'" so that no
    // spreadsheet program evaluates it.
    static QString textCell(const QString &text);

private:
    const AppLocalizations &m_l10n;
    ColorLabels m_labels;
    Currency m_accountDefault;
};

// The JSON dump of the collection: the raw rows with their JSON columns decoded, the custom
// colours as stored and, for an export with photos, the photo paths.
nlohmann::ordered_json collectionJson(const std::optional<nlohmann::ordered_json> &rawCustomColors,
                                      Instant exportedAt,
                                      const std::optional<PhotoPaths> &photoFiles,
                                      const std::vector<SqlRow> &projectRows,
                                      const std::vector<SqlRow> &stockRows,
                                      const std::vector<SqlRow> &tagRows);

} // namespace dazz
