/*
 * Parses colour tables with semicolons between fields and answers look-ups by colour id across
 * four catalogues. The constructor starts the loading on a pool thread; when it ends, finish()
 * runs on the thread the service was built on, fills the look-up maps and resumes the coroutines
 * that wait in colorsFuture. Until then colorCatalogues throws and the look-ups by id find
 * nothing. A table with too few rows or fields costs only its own catalogue, whereas a reader that
 * throws makes the whole loading fail.
 */
#include "services/color_codes_service.h"

#include <array>
#include <charconv>
#include <cmath>

#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent>

#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// One cell of a table. `quoted` is kept because fieldText rewrites numbers only in unquoted cells:
// 0310 becomes 310, but "0310" in quotes keeps its zero.
struct Field
{
    QString text;
    bool quoted = false;
};

using Row = std::vector<Field>;

// Only "\r\n" ends a row. A lone '\n' or '\r' is an ordinary character of the field.
bool isRowEnd(const QString &text, qsizetype at)
{
    return at + 1 < text.size() && text[at] == u'\r' && text[at + 1] == u'\n';
}

// Quoting errors are forgiven: an unclosed quote runs to the end of the text, and text after a
// closing quote is kept as it stands.
std::vector<Row> splitRows(const QString &text)
{
    std::vector<Row> rows;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        Row row;
        while (true) {
            Field field;
            if (at < size && text[at] == u'"') {
                field.quoted = true;
                ++at;
                while (at < size) {
                    if (text[at] == u'"') {
                        // Two quotes inside a quoted field stand for one: "5"" pen" is read as 5"
                        // pen.
                        if (at + 1 < size && text[at + 1] == u'"') {
                            field.text += u'"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    field.text += text[at++];
                }
            }
            while (at < size && text[at] != u';' && !isRowEnd(text, at))
                field.text += text[at++];
            row.push_back(std::move(field));
            // A separator always opens another field, even at the end of the text, so "a;b;" has
            // three fields, the last one empty.
            if (at < size && text[at] == u';') {
                ++at;
                continue;
            }
            break;
        }
        rows.push_back(std::move(row));
        at += 2; // past "\r\n"; at the end of the text an empty last line makes no row
    }
    return rows;
}

QString canonicalDouble(double value)
{
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    // plain digits in the usual range, exponent form for the very large and very small
    const auto format = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)
                            ? std::chars_format::fixed
                            : std::chars_format::scientific;
    // Without a precision, to_chars writes the fewest digits that still read back as the same
    // double, so 0.50 becomes "0.5". The buffer is ample: the fixed form has at most 21 digits
    // before the point.
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format).ptr;
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s; // a decimal that is whole keeps its fraction
    return text;
}

// Unquoted fields that read as numbers are written back in canonical form ("0310" -> "310").
QString fieldText(const Field &field)
{
    if (field.quoted)
        return field.text;
    static const QRegularExpression integer(u"^[+-]?\\d+$"_s);
    static const QRegularExpression decimal(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    const QString trimmed = field.text.trimmed();
    // Signs and zeros without meaning go: "+007" becomes "7". A number too large for 64 bits falls
    // through to the decimal branch, whose pattern matches plain digits too.
    if (integer.match(trimmed).hasMatch()) {
        bool ok = false;
        const qlonglong value = trimmed.toLongLong(&ok);
        if (ok)
            return QString::number(value);
    }
    // Takes real decimals as well as oversized whole numbers: "99999999999999999999" comes out as
    // "100000000000000000000.0", rounded to the nearest double.
    if (decimal.match(trimmed).hasMatch()) {
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (ok && std::isfinite(value))
            return canonicalDouble(value);
    }
    // Text that is no number comes back with its outer blanks, so callers trim where blanks would
    // matter.
    return field.text;
}

// The order here decides only which asset is read first, and so which failure is reported when
// several would fail.
const std::array<std::pair<QString, QString>, 4> &assetsInReadOrder()
{
    static const std::array<std::pair<QString, QString>, 4> assets{{
        {u"DMC"_s, u"assets/res/dmc_colors.csv"_s},
        {u"Diamond Dotz"_s, u"assets/res/dd_colors.csv"_s},
        {u"Aurora Borealis"_s, u"assets/res/ab_colors.csv"_s},
        {u"Fairy Dust"_s, u"assets/res/fairy_dust_colors.csv"_s},
    }};
    return assets;
}

// Sets the order of the finished list and also which catalogue wins a shared id, since finish()
// lets later ones overwrite earlier ones. Each name must match one in assetsInReadOrder exactly;
// otherwise its catalogue would be empty without any error.
const QStringList &catalogueOrder()
{
    static const QStringList order{
        u"Aurora Borealis"_s, u"Fairy Dust"_s, u"DMC"_s, u"Diamond Dotz"_s};
    return order;
}

} // namespace

QList<ColorCodeItem> processColorsFileString(const QString &text, const QString &source)
{
    try {
        std::vector<Row> rows = splitRows(text);
        // a catalogue shipped with its header line only is empty on purpose, not damaged
        const QString content = text.trimmed();
        // A table with bare line feeds also parses as one row. The test for '\n' sends it on to
        // the error below instead of passing it off as an empty catalogue.
        if (rows.size() == 1 && !content.isEmpty() && !content.contains(u'\n')) {
            logger().info(u"The colour table %1 has no colours"_s.arg(source));
            return {};
        }
        if (rows.size() < 2)
            throw Error(u"the table has no colour rows"_s);
        // The first colour row, not the header, decides the layout for the whole table. Four
        // fields mean id, code, name and colour; any other count is read as code, name and colour,
        // with the code serving as id too.
        const bool withIds = rows[1].size() == 4;
        const std::size_t needed = withIds ? 4 : 3;
        QList<ColorCodeItem> items;
        items.reserve(static_cast<qsizetype>(rows.size() - 1));
        for (std::size_t index = 1; index < rows.size(); ++index) {
            const Row &row = rows[index];
            // One short row rejects the table, since the handler below returns an empty list and
            // not the items read so far. The message counts from 1 with the header included, so
            // index 1 is reported as row 2. Extra fields are ignored.
            if (row.size() < needed) {
                throw Error(u"row %1 has %2 fields, %3 needed"_s.arg(index + 1)
                                .arg(row.size())
                                .arg(needed));
            }
            const std::size_t first = withIds ? 1 : 0;
            ColorCodeItem item;
            item.colorCode = fieldText(row[first]);
            item.colorId = withIds ? fieldText(row[0]) : *item.colorCode;
            item.colorName = fieldText(row[first + 1]).trimmed();
            item.color = hexToColor(fieldText(row[first + 2]).trimmed());
            items.append(std::move(item));
        }
        return items;
    } catch (const Error &e) {
        logger().error(u"Error parsing the colour table %1: %2"_s.arg(source, e.message()));
        return {};
    }
}

AssetReader resourceAssetReader()
{
    return [](const QString &path) {
        QFile file(u":/"_s + path);
        // Throwing matters: empty bytes would only leave this one catalogue empty, while the
        // exception stops the loading.
        if (!file.open(QIODevice::ReadOnly))
            throw Error(u"Cannot read the asset %1: %2"_s.arg(path, file.errorString()));
        return file.readAll();
    };
}

ColorCodesService::ColorCodesService(AssetReader reader)
{
    // Connected before setFuture, so that a loading which ends very quickly cannot finish
    // unnoticed.
    QObject::connect(&m_loading, &QFutureWatcherBase::finished, &m_loading, [this] {
        finish(m_loading.result());
    });
    // The worker owns the reader and touches no member; its result comes back through the watcher,
    // so the loading needs no lock.
    m_loading.setFuture(
        QtConcurrent::run([reader = std::move(reader)] { return loadColorCatalogues(reader); }));
}

// A coroutine still waiting for the loading when the service goes is never resumed; the
// service lives as long as the process.
ColorCodesService::~ColorCodesService() = default;

ColorCodesService::LoadResult ColorCodesService::loadColorCatalogues(const AssetReader &reader)
{
    LoadResult result;
    try {
        QHash<QString, QList<ColorCodeItem>> itemsByName;
        for (const auto &[name, path] : assetsInReadOrder())
            itemsByName.insert(name,
                               processColorsFileString(QString::fromUtf8(reader(path)), path));
        for (const QString &name : catalogueOrder())
            result.catalogues.append(ColorsCatalogue{name, itemsByName.value(name)});
    } catch (const std::exception &) {
        // An exception is carried in the result rather than thrown, so that finish() can log and
        // keep it. Clearing the list means a result holds either all catalogues or an error.
        result.catalogues.clear();
        result.error = std::current_exception();
    }
    return result;
}

void ColorCodesService::finish(LoadResult result)
{
    if (result.error) {
        try {
            std::rethrow_exception(result.error);
        } catch (const std::exception &e) {
            logger().error(u"Loading the colour catalogues failed: %1"_s.arg(describeException(e)));
        }
        m_error = result.error;
    } else {
        // the last occurrence wins: Diamond Dotz over DMC over Fairy Dust over Aurora Borealis
        QStringList counts;
        for (const ColorsCatalogue &catalogue : std::as_const(result.catalogues)) {
            for (const ColorCodeItem &item : catalogue.colors) {
                // Both maps are filled in the same step, so the colour and the catalogue name
                // found for an id come from the same catalogue.
                m_colorsById.insert(item.colorId, item);
                m_catalogueNamesById.insert(item.colorId, catalogue.name);
            }
            counts.append(u"%1 %2"_s.arg(catalogue.name).arg(catalogue.colors.size()));
        }
        // Moved only after the loop above has read the list; m_loaded is set on this branch alone
        // and stays false after a failure.
        m_catalogues = std::move(result.catalogues);
        m_loaded = true;
        logger().info(u"Colour catalogues loaded: "_s + counts.join(u", "_s));
    }
    // Set after success and failure alike, and only once the maps or m_error are in place, because
    // resumed coroutines read them at once.
    m_finished = true;
    // The list is emptied before the first resume: a coroutine runs inside resume() and may call
    // this service again, which must not alter the list being walked.
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto handle : waiters)
        handle.resume();
}

QCoro::Task<QList<ColorsCatalogue>> ColorCodesService::colorsFuture()
{
    co_await FinishedAwaiter{this};
    // The stored exception is kept, so each later call after a failed loading throws it again.
    if (m_error)
        std::rethrow_exception(m_error);
    // a copy: QCoro's return_value moves from any non-const lvalue it is given
    co_return QList<ColorsCatalogue>(m_catalogues);
}

const QList<ColorsCatalogue> &ColorCodesService::colorCatalogues() const
{
    // Throws after a failed loading too, not just before the end of one; wait on colorsFuture
    // first to get the real cause.
    if (!m_loaded)
        throw Error(u"Colors have not been initialized yet!"_s);
    return m_catalogues;
}

// Does not check whether the loading is done: before that, or after a failure, the map is empty
// and each id gives none, so none alone does not prove an id unknown.
std::optional<ColorCodeItem> ColorCodesService::colorById(const QString &colorId) const
{
    const auto found = m_colorsById.constFind(colorId);
    if (found == m_colorsById.constEnd())
        return std::nullopt;
    return *found;
}

// Gives none under the same conditions as colorById. For an id in several catalogues it names the
// one that won in finish().
std::optional<QString> ColorCodesService::catalogueNameByColorId(const QString &colorId) const
{
    const auto found = m_catalogueNamesById.constFind(colorId);
    if (found == m_catalogueNamesById.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace dazz
