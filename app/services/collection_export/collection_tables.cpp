/*
 * Turns collection records into two forms: tables of display text, and a JSON dump that stays
 * close to the database rows. The table builders go through kits, stock or colours, ask the
 * ColorLabels function how a colour id reads, and pass free text through textCell before it
 * becomes a cell; csvBytes then encodes a finished table and adds the quoting. The JSON side works
 * from SqlRow values instead and skips textCell, so its text has no added apostrophe. The label
 * function refers to the catalogues and CollectionTables to the localizations, and both must
 * outlive their users.
 */
#include "services/collection_export/collection_tables.h"

#include <algorithm>
#include <chrono>

#include <QStringEncoder>

#include "l10n/app_localizations.h"
#include "models/date_time.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/status_localizations.h"
#include "services/color_codes_service.h"
#include "sync/sql_row_json.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

QString text(const std::optional<QString> &value)
{
    // An absent value and an empty text both give an empty cell, so a table does not tell them
    // apart.
    return value ? CollectionTables::textCell(*value) : QString();
}

// Year first and zero-padded, so the cells sort by date even as plain text and do not depend on
// the user's locale: 5 March 2024 gives 2024-03-05.
QString date(const std::optional<LocalDateTime> &value)
{
    if (!value)
        return {};
    return u"%1-%2-%3"_s.arg(value->year(), 4, 10, QChar(u'0'))
        .arg(value->month(), 2, 10, QChar(u'0'))
        .arg(value->day(), 2, 10, QChar(u'0'));
}

// Seconds are cut off, not rounded: 09:05:59 reads 09:05.
QString dateTime(const LocalDateTime &value)
{
    return date(value)
           + u" %1:%2"_s.arg(value.hour(), 2, 10, QChar(u'0'))
                 .arg(value.minute(), 2, 10, QChar(u'0'));
}

QString kitId(const Project &kit)
{
    return text(kit.documentID());
}

QString kitName(const Project &kit)
{
    return text(kit.projectName());
}

// Finds the characters that would otherwise end a field or row early or be taken for quoting.
// csvBytes asks this once while sizing and again while writing; both passes must get the same
// answer or the buffer size is wrong.
bool needsQuotes(const QString &field)
{
    for (const QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// The seven kit columns that hold JSON text.
const QStringList &jsonColumns()
{
    // A column that holds JSON but is not listed here goes through sqlValueJson like ordinary text
    // and is not decoded.
    static const QStringList columns{u"dimensions"_s,
                                     u"workLogRecords"_s,
                                     u"bagsRequired"_s,
                                     u"progressImages"_s,
                                     u"colourIssues"_s,
                                     u"leftovers"_s,
                                     u"tags"_s};
    return columns;
}

// The keys keep the column order of the query, because ordered_json preserves insertion order.
Json projectRowJson(const SqlRow &row)
{
    Json json = Json::object();
    const QStringList &columns = row.columns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString &column = columns[i];
        const SqlValue &value = row.at(static_cast<std::size_t>(i));
        const std::string key = column.toStdString();
        if (column == u"imageKey"_s)
            continue;
        if (column == u"isWishList"_s) {
            // The stored integer becomes a JSON boolean: 1 is true, while 0 or another number is
            // false.
            json[key] = value.integer() == std::int64_t{1};
        } else if (jsonColumns().contains(column)) {
            const auto stored = value.text();
            // SQL null and an empty text both become JSON null; an empty text is not valid JSON
            // and would otherwise end up as an empty string.
            if (!stored || stored->isEmpty()) {
                json[key] = nullptr;
            } else {
                // Exceptions are turned off, so malformed text yields a discarded value instead of
                // a throw. The raw string is then kept, and one bad column neither stops the
                // export nor loses its data: "[1,2]" becomes an array, while "[1," stays a string.
                Json parsed = Json::parse(stored->toStdString(), nullptr, false);
                json[key] = parsed.is_discarded() ? Json(stored->toStdString()) : parsed;
            }
        } else {
            json[key] = sqlValueJson(value);
        }
    }
    return json;
}

Json rowsJson(const std::vector<SqlRow> &rows)
{
    Json list = Json::array();
    for (const SqlRow &row : rows)
        list.push_back(sqlRowJson(row));
    return list;
}

} // namespace

// The returned function owns copies of the custom colours and of the catalogue title, but holds
// the ColorCodesService by reference, so it must not be called after that service is gone.
ColorLabels makeColorLabels(const ColorCodesService &catalogues,
                            const QList<ColorCodeItem> &customColors,
                            const AppLocalizations &l10n)
{
    QHash<QString, ColorCodeItem> custom;
    // When two custom colours share an id the later one in the list wins, since insert replaces
    // the earlier entry.
    for (const ColorCodeItem &item : customColors)
        custom.insert(item.colorId, item);
    const QString customCatalogue = l10n.exportCatalogCustom();
    return [custom, customCatalogue, &catalogues](const QString &colorId) {
        // A match here returns without asking the catalogues. A custom colour without a code keeps
        // an empty code; the fallback to the id applies to the lookup below.
        if (const auto it = custom.constFind(colorId); it != custom.constEnd())
            return ColorLabel{it->colorCode.value_or(QString()),
                              it->colorName.value_or(QString()),
                              customCatalogue};
        const auto item = catalogues.colorById(colorId);
        ColorLabel label;
        // The id stands in when the colour is unknown or has no code, so the row can still be
        // traced to a colour.
        label.code = item && item->colorCode ? *item->colorCode : colorId;
        label.name = item ? item->colorName.value_or(QString()) : QString();
        // An id that has the form of a custom colour but is not in the list still reads as custom.
        // An unknown id of another kind leaves the catalogue empty.
        if (const auto name = catalogues.catalogueNameByColorId(colorId))
            label.catalogue = *name;
        else if (isColorIdForCustomColor(colorId))
            label.catalogue = customCatalogue;
        return label;
    };
}

// The localizations are kept as a reference, the label function and the currency as values.
CollectionTables::CollectionTables(const AppLocalizations &l10n,
                                   ColorLabels labels,
                                   Currency accountDefault)
    : m_l10n(l10n)
    , m_labels(std::move(labels))
    , m_accountDefault(std::move(accountDefault))
{}

QString CollectionTables::number(std::optional<double> value)
{
    if (!value)
        return {};
    QString written = QString::number(*value, 'f', 2);
    // Infinity and NaN are written without a point and skip the trimming.
    if (written.contains(u'.')) {
        // The loop stops at the point, so zeros of the whole part survive: 10.00 shrinks to "10."
        // and then to "10", 2.50 to "2.5", and 0.004 is first rounded to 0.00 and ends as "0".
        while (written.endsWith(u'0'))
            written.chop(1);
        if (written.endsWith(u'.'))
            written.chop(1);
    }
    return written;
}

QString CollectionTables::textCell(const QString &text)
{
    // The emptiness test must come first, because front() needs at least one character. Numeric
    // cells do not pass through here, so a negative amount keeps its plain minus sign and still
    // reads as a number.
    if (!text.isEmpty()
        && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-'
            || text.front() == u'@'))
        return u'\'' + text;
    return text;
}

QByteArray CollectionTables::csvBytes(const CsvTable &table)
{
    // written into one buffer sized up front: a text grown row by row was copied again at each
    // step, and for thousands of kits those copies grew faster than the table
    qsizetype length = 0;
    // Counts UTF-16 units, not bytes. A field needing quotes adds two for the outer pair and one
    // for each inner quote: the 8 characters of say "hi" count as 8 + 2 + 2 = 12, exactly what is
    // written later.
    for (const QStringList &row : table) {
        length += 2 + row.size(); // the line end and the commas, a few over
        for (const QString &field : row)
            length += field.size() + (needsQuotes(field) ? 2 + field.count(u'"') : 0);
    }
    QStringEncoder utf8(QStringEncoder::Utf8);
    constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    // requiredSpace turns the character count into an upper bound in UTF-8 bytes. The writes below
    // go through a raw pointer without a bounds check, so whatever they add must also be counted
    // in the loop above.
    QByteArray bytes(3 + utf8.requiredSpace(length), Qt::Uninitialized);
    char *out = std::copy_n(kByteOrderMark, 3, bytes.data());
    for (qsizetype r = 0; r < table.size(); ++r) {
        // The separator goes before a row rather than after it, which leaves the last row without
        // a line end. Fields and commas work the same way.
        if (r > 0)
            out = std::copy_n("\r\n", 2, out);
        const QStringList &row = table[r];
        for (qsizetype f = 0; f < row.size(); ++f) {
            if (f > 0)
                *out++ = ',';
            const QString &field = row[f];
            if (!needsQuotes(field)) {
                out = utf8.appendToBuffer(out, field);
                continue;
            }
            *out++ = '"';
            QStringView rest(field);
            // Copies up to and including the next quote, then adds a second one, so a"b is written
            // as a""b inside the outer pair. Cutting right after a quote cannot split a surrogate
            // pair, so the encoder gets whole characters in each piece.
            for (qsizetype quote = rest.indexOf(u'"'); quote >= 0; quote = rest.indexOf(u'"')) {
                out = utf8.appendToBuffer(out, rest.first(quote + 1));
                *out++ = '"';
                rest = rest.sliced(quote + 1);
            }
            out = utf8.appendToBuffer(out, rest);
            *out++ = '"';
        }
    }
    // The buffer was sized for the worst case; this cuts the unused, uninitialized tail.
    bytes.truncate(out - bytes.constData());
    return bytes;
}

// Heading and rows are built separately and matched by position alone, so a column added, removed
// or moved in one must change in the other at the same place.
CsvTable CollectionTables::projects(const QList<Project> &kits, const QList<Tag> &tags) const
{
    // Decided once for the whole table from the user's tag list, not per kit, so that the rows
    // keep the same width even when a kit has no tags.
    const bool withTags = !tags.isEmpty();
    QStringList heading{
        m_l10n.exportColumnProjectId(), m_l10n.projectName(), m_l10n.wishlist(), m_l10n.status()};
    if (withTags)
        heading << m_l10n.tags();
    heading << m_l10n.drillType() << m_l10n.exportColumnCoverage() << m_l10n.width()
            << m_l10n.height() << m_l10n.unit() << m_l10n.numberOfColors()
            << m_l10n.numberOfDrills() << m_l10n.artistName() << m_l10n.obtainedFrom()
            << m_l10n.obtainedFromUrl() << m_l10n.price() << m_l10n.shippingCost() << m_l10n.tax()
            << m_l10n.totalCost() << m_l10n.exportColumnCurrency() << m_l10n.exportColumnPriceSold()
            << m_l10n.dateOrdered() << m_l10n.dateReceived() << m_l10n.dateStarted()
            << m_l10n.dateFinished() << m_l10n.dateAbandoned() << m_l10n.rating()
            << m_l10n.exportColumnHoursLogged() << m_l10n.notes()
            << m_l10n.exportColumnCoverPhoto();
    CsvTable table{heading};
    for (const Project &kit : kits) {
        QStringList row{kitId(kit),
                        kitName(kit),
                        kit.isWishList() ? m_l10n.yes() : m_l10n.no(),
                        LocalizedProjectStatus::localizedTitle(kit.status(), m_l10n)};
        if (withTags) {
            QStringList labels;
            for (const Tag &tag : kitTagsInOrder(tags, kit.tags()))
                labels << tag.label;
            // The guard is applied to the joined text, since a spreadsheet looks at the start of
            // the cell and not at the later labels.
            row << textCell(labels.join(u", "_s));
        }
        const auto &dimensions = kit.dimensions();
        // Separates "nothing entered" from a total of zero: without cost, shipping and tax the
        // total stays empty. The currency also appears when there is just a selling price, so a
        // kit with only a sale of 20 has an empty total but a currency.
        const bool anyMoney = kit.cost() || kit.shippingCost() || kit.taxCost();
        const bool anyPrice = anyMoney || kit.priceSold();
        QString hours;
        // A kit without work records gets an empty cell instead of 0. Otherwise the time is cut to
        // whole minutes and then given in hours: 90 minutes read 1.5 and 100 minutes read 1.67.
        if (!kit.workLogRecords().isEmpty()) {
            const auto minutes =
                std::chrono::duration_cast<std::chrono::minutes>(kit.totalDurationSpentOnProject());
            hours = number(static_cast<double>(minutes.count()) / 60.0);
        }
        // Several cells depend on other fields: coverage reads as full unless it is Partial, a
        // unit other than inch reads as cm, the abandoned date shows just for a kit whose status
        // is Abandoned, and a rating of 0 counts as not rated. Width, height and unit are empty
        // together when the kit has no dimensions.
        row << FilterLocalizations::drillTypeTitle(m_l10n, kit.drillType())
            << (kit.fullOrPartialDrillType() == FullOrPartialDrillType::Partial
                    ? m_l10n.partialDrill()
                    : m_l10n.fullDrill())
            << number(dimensions ? dimensions->width() : std::nullopt)
            << number(dimensions ? dimensions->height() : std::nullopt)
            << (dimensions ? (dimensions->measureUnit() == SizeMeasureUnit::Inch ? m_l10n.unitInch()
                                                                                 : m_l10n.unitCm())
                           : QString())
            << number(kit.numberOfColors()) << number(kit.numberOfDrills())
            << text(kit.artistName()) << text(kit.obtainedFrom()) << text(kit.obtainedFromUrl())
            << number(kit.cost()) << number(kit.shippingCost()) << number(kit.taxCost())
            << (anyMoney ? number(kit.totalCost()) : QString())
            << (anyPrice ? textCell(kit.currency().value_or(m_accountDefault.code())) : QString())
            << number(kit.priceSold()) << date(kit.dateOrdered()) << date(kit.dateReceived())
            << date(kit.dateStarted()) << date(kit.dateFinished())
            << (kit.status() == ProjectStatusTypes::Abandoned ? date(kit.dateAbandoned())
                                                              : QString())
            << (kit.rating() > 0 ? number(kit.rating()) : QString()) << hours << text(kit.notes())
            << text(kit.imageUrl());
        table << row;
    }
    return table;
}

CsvTable CollectionTables::projectColors(const QList<Project> &kits) const
{
    CsvTable table{{m_l10n.exportColumnProjectId(),
                    m_l10n.projectName(),
                    m_l10n.colorCode(),
                    m_l10n.colorName(),
                    m_l10n.exportColumnCatalog(),
                    m_l10n.drillType(),
                    m_l10n.exportColumnBagsRequired(),
                    m_l10n.exportColumnColorProblem(),
                    m_l10n.exportColumnBagsShort(),
                    m_l10n.exportColumnAddedToSpares()}};
    for (const Project &kit : kits) {
        // One row per required colour, so a kit without such entries does not appear in this
        // table.
        for (const BagsRequiredRecord &entry : kit.bagsRequired()) {
            const ColorLabel label = m_labels(entry.colorId());
            const auto issue = kit.openIssueOf(entry.colorId());
            QString problem;
            // An open issue that is not Missing reads as "not enough". Without an open issue both
            // the problem and the bags short stay empty.
            if (issue) {
                problem = issue->issue() == ColourIssueType::Missing ? m_l10n.colorIssueMissing()
                                                                     : m_l10n.colorIssueNotEnough();
            }
            // No leftovers on the kit gives an empty cell, while leftovers that do not mention
            // this colour give 0 through the default of value().
            const auto &leftovers = kit.leftovers();
            table << QStringList{
                kitId(kit),
                kitName(kit),
                textCell(label.code),
                textCell(label.name),
                textCell(label.catalogue),
                FilterLocalizations::drillTypeTitle(m_l10n, entry.drillType()),
                entry.bagsRequired() > 0 ? number(entry.bagsRequired()) : QString(),
                problem,
                issue ? number(issue->bagsShort()) : QString(),
                leftovers ? number(leftovers->bags().value(entry.colorId())) : QString()};
        }
    }
    return table;
}

CsvTable CollectionTables::workLog(const QList<Project> &kits) const
{
    CsvTable table{{m_l10n.exportColumnProjectId(),
                    m_l10n.projectName(),
                    m_l10n.exportColumnStartedAt(),
                    m_l10n.exportColumnEndedAt(),
                    m_l10n.minutes()}};
    for (const Project &kit : kits) {
        for (const WorkLogRecord &record : kit.workLogRecords()) {
            // Whole minutes, cut and not rounded: a session of 119 seconds counts as 1.
            const auto minutes =
                std::chrono::duration_cast<std::chrono::minutes>(record.duration());
            table << QStringList{kitId(kit),
                                 kitName(kit),
                                 dateTime(record.timeStarted()),
                                 dateTime(record.timeEnded()),
                                 QString::number(minutes.count())};
        }
    }
    return table;
}

CsvTable CollectionTables::photos(const QList<Project> &kits,
                                  const std::optional<PhotoPaths> &photoFiles) const
{
    QStringList heading{m_l10n.exportColumnProjectId(),
                        m_l10n.projectName(),
                        m_l10n.exportColumnPhoto(),
                        m_l10n.imageTitle(),
                        m_l10n.exportColumnDateAdded(),
                        m_l10n.exportColumnLink()};
    if (photoFiles)
        heading << m_l10n.exportColumnFile();
    CsvTable table{heading};
    // Looks up the file by the link as stored, not by the cell text, because textCell may have put
    // an apostrophe in front. A link without a file gets an empty cell, which keeps the row as
    // wide as the heading.
    const auto withFile = [&photoFiles](QStringList row, const QString &link) {
        if (photoFiles)
            row << photoFiles->value(link);
        return row;
    };
    for (const Project &kit : kits) {
        const QString cover = kit.imageUrl().value_or(QString());
        // The cover comes before the kit's progress photos and has no title or date of its own,
        // hence the two empty cells.
        if (!cover.isEmpty()) {
            table << withFile({kitId(kit),
                               kitName(kit),
                               m_l10n.exportPhotoCover(),
                               QString(),
                               QString(),
                               textCell(cover)},
                              cover);
        }
        for (const ProgressImageRecord &record : kit.progressImages()) {
            table << withFile({kitId(kit),
                               kitName(kit),
                               m_l10n.exportPhotoProgress(),
                               textCell(record.title()),
                               date(record.dateUploaded()),
                               textCell(record.imageUrl())},
                              record.imageUrl());
        }
    }
    return table;
}

CsvTable CollectionTables::drillStock(const std::vector<CombinedStockRecord> &stock) const
{
    CsvTable table{{m_l10n.colorCode(),
                    m_l10n.colorName(),
                    m_l10n.exportColumnCatalog(),
                    m_l10n.filterDrillTypeRound(),
                    m_l10n.filterDrillTypeSquare(),
                    m_l10n.filterDrillTypeSpecial(),
                    m_l10n.filterDrillTypeCrystalRound(),
                    m_l10n.filterDrillTypeCrystalSquare(),
                    m_l10n.filterDrillTypeCrystalSpecial()}};
    for (const CombinedStockRecord &record : stock) {
        // Stock without a colour id has nothing to look up a label with and is left out of the
        // table.
        if (!record.colorId)
            continue;
        const ColorLabel label = m_labels(*record.colorId);
        QStringList row{textCell(label.code), textCell(label.name), textCell(label.catalogue)};
        // The order of these types must match the six drill type headings above, as the numbers
        // are placed by position.
        for (const DrillType type : {DrillType::Round,
                                     DrillType::Square,
                                     DrillType::Special,
                                     DrillType::CrystalRound,
                                     DrillType::CrystalSquare,
                                     DrillType::CrystalSpecial})
            row << number(record.bagsLeft(type));
        table << row;
    }
    return table;
}

CsvTable CollectionTables::customColors(const QList<ColorCodeItem> &colors) const
{
    CsvTable table{{m_l10n.colorCode(), m_l10n.colorName(), m_l10n.exportColumnColorHex()}};
    for (const ColorCodeItem &item : colors) {
        QString hex;
        // The mask drops the top eight bits and the padding keeps six digits: 0xFF00A2B3 gives
        // #00A2B3. A colour without a value leaves the cell empty.
        if (item.color)
            hex = u"#%1"_s.arg(*item.color & 0xFFFFFFu, 6, 16, QChar(u'0')).toUpper();
        table << QStringList{text(item.colorCode), text(item.colorName), hex};
    }
    return table;
}

// The order of the assignments is the order of the keys in the file. The export time is written in
// UTC, unlike the local times in the tables.
nlohmann::ordered_json collectionJson(const std::optional<nlohmann::ordered_json> &rawCustomColors,
                                      Instant exportedAt,
                                      const std::optional<PhotoPaths> &photoFiles,
                                      const std::vector<SqlRow> &projectRows,
                                      const std::vector<SqlRow> &stockRows,
                                      const std::vector<SqlRow> &tagRows)
{
    Json json = Json::object();
    json["format"] = "dazzloom-collection";
    json["version"] = 1;
    json["exportedAt"] = formatIso8601Utc(exportedAt).toStdString();
    Json projects = Json::array();
    for (const SqlRow &row : projectRows)
        projects.push_back(projectRowJson(row));
    json["projects"] = std::move(projects);
    json["tags"] = rowsJson(tagRows);
    json["drillStock"] = rowsJson(stockRows);
    // Passed through as stored, including fields the customColors table does not show; with no
    // stored list the key is still there, holding an empty array.
    json["customColors"] = rawCustomColors ? *rawCustomColors : Json::array();
    // An export without photos has no photoFiles key, whereas one with photos but no files has an
    // empty object.
    if (photoFiles) {
        // sorted by link so that the same collection gives the same file
        QStringList links = photoFiles->keys();
        links.sort();
        Json files = Json::object();
        for (const QString &link : links)
            files[link.toStdString()] = photoFiles->value(link).toStdString();
        json["photoFiles"] = std::move(files);
    }
    return json;
}

} // namespace dazz
