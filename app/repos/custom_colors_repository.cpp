/*
 * Keeps one user's custom colours in memory and stores them as a single JSON document in the
 * configuration table. A watch on that row feeds onRows(), which parses the text and hands the
 * list to onCustomColorsUpdated(), the one place that replaces list and index and notifies the
 * stream. Adding or updating a colour passes through the same place first and then writes the
 * whole list without waiting. Text that cannot be parsed is remembered, so that the next write can
 * store it in a backup row.
 */
#include "repos/custom_colors_repository.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include <QRandomGenerator>
#include <QUuid>

#include "sync/sync_database.h"
#include "utils/bounded_json.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

using Json = nlohmann::ordered_json;

const QString kDocType = u"customColors"_s;
const QString kBackupDocType = u"customColorsBackup"_s;

// The list is wrapped in an object under the key that onRows() looks up; no colours give
// {"customColors":[]}.
QString documentJson(const CustomColors &colors)
{
    Json list = Json::array();
    for (const ColorCodeItem &color : colors)
        list.push_back(color);
    return QString::fromStdString(Json{{"customColors", std::move(list)}}.dump());
}

QCoro::Task<> writeDocument(std::shared_ptr<SyncDatabase> database,
                            QString documentId,
                            QString data,
                            std::optional<std::pair<QString, QString>> backup)
{
    static const QString sql = u"INSERT OR REPLACE INTO configuration (id, docType, data) "
                               "VALUES (?, ?, ?)"_s;
    if (!backup) {
        const SqlParams params{documentId, kDocType, data};
        co_await database->execute(sql, params);
        co_return;
    }
    // the unreadable text goes to its own row in the same transaction as the replacement
    const auto body = [documentId, data, backup](SqlTransaction &transaction) -> QCoro::Task<> {
        const SqlParams kept{backup->first, kBackupDocType, backup->second};
        co_await transaction.execute(sql, kept);
        const SqlParams params{documentId, kDocType, data};
        co_await transaction.execute(sql, params);
    };
    co_await database->writeTransaction(body);
}

} // namespace

// An absent or null value is an empty list, but a wrong type throws, and one bad item rejects the
// whole list. Skipping bad items instead would let the next write drop them without a backup.
CustomColors
CustomColorsRepository::parseCustomColorsJson(const std::optional<nlohmann::ordered_json> &value)
{
    CustomColors colors;
    if (!value || value->is_null())
        return colors;
    if (!value->is_array())
        throw Json::type_error::create(302, "\"customColors\" must be a list", &*value);
    for (const Json &item : *value) {
        if (!item.is_object())
            throw Json::type_error::create(302, "a custom colour must be an object", &item);
        colors.append(item.get<ColorCodeItem>());
    }
    return colors;
}

PowerSyncCustomColorsRepository::PowerSyncCustomColorsRepository(
    QString userId, std::shared_ptr<SyncDatabase> database, UnreadableReporter report)
    : m_userId(std::move(userId))
    , m_database(std::move(database))
    , m_report(std::move(report))
{
    m_watch = m_database->watch(
        u"SELECT data FROM configuration WHERE id = ?"_s,
        SqlParams{QString(m_userId + u":customColors"_s)},
        [this](const SqlRows &rows) { onRows(rows); },
        [](const Error &error) {
            logger().error(u"The custom colours watch query failed: "_s + error.toString());
        });
}

PowerSyncCustomColorsRepository::~PowerSyncCustomColorsRepository()
{
    dispose();
}

void PowerSyncCustomColorsRepository::dispose()
{
    // The watch goes first because its callback captures this and adds to the stream.
    m_watch.cancel();
    m_stream.close();
}

// No row, empty text or an object without the key counts as readable and gives an empty list. Only
// a successful parse here, or a write that takes the text along, clears m_unreadable.
void PowerSyncCustomColorsRepository::onRows(const SqlRows &rows)
{
    const std::optional<QString> text = rows.empty() ? std::nullopt : rows.front().at(0).text();
    try {
        std::optional<Json> value;
        if (text && !text->isEmpty()) {
            const QByteArray bytes = text->toUtf8();
            const Json json = parseBoundedJson(bytes, kRowJsonBytes, "the custom colours row");
            if (json.is_object() && json.contains("customColors"))
                value = json.at("customColors");
        }
        CustomColors colors = parseCustomColorsJson(value);
        m_unreadable.reset();
        onCustomColorsUpdated(std::move(colors));
    } catch (const std::exception &e) {
        const QString error = describeException(e);
        logger().error(u"Error parsing custom colors row: "_s + error);
        m_unreadable.emplace(*text, error); // only text can fail to parse
        // Listeners see an empty list while the row is unreadable, so a colour added now becomes
        // the only one in the new document.
        onCustomColorsUpdated({});
    }
}

// The index holds positions in the list, so the two must change together; if items 0 and 2 share
// an id, it maps to 2. The stream is told last, when colorById() already answers from the new
// list. m_unreadable is left alone, since add and update come through here before their write
// needs it.
void PowerSyncCustomColorsRepository::onCustomColorsUpdated(CustomColors colors)
{
    m_indexById.clear();
    for (qsizetype i = 0; i < colors.size(); ++i)
        m_indexById.insert(colors[i].colorId, i); // a later item wins
    m_colors = std::move(colors);
    m_stream.add(m_colors);
}

std::optional<ColorCodeItem>
PowerSyncCustomColorsRepository::colorById(const QString &colorId) const
{
    const auto found = m_indexById.constFind(colorId);
    if (found == m_indexById.constEnd())
        return std::nullopt;
    return m_colors.at(*found);
}

QString PowerSyncCustomColorsRepository::newCustomColorId()
{
    QRandomGenerator &random = *QRandomGenerator::global();
    // The bound is exclusive, so this is 0 to 10: with 3, the first three letters are lower case
    // and the other seven upper case, until the shuffle mixes them.
    const int lower = random.bounded(11);
    QString letters;
    for (int i = 0; i < 10; ++i) {
        const char base = i < lower ? 'a' : 'A';
        letters += QChar::fromLatin1(static_cast<char>(base + random.bounded(26)));
    }
    std::shuffle(letters.begin(), letters.end(), random);
    return u"custom_"_s + letters;
}

ColorCodeItem PowerSyncCustomColorsRepository::addNewCustomColor(std::optional<std::uint32_t> color,
                                                                 QString code,
                                                                 std::optional<QString> name)
{
    const ColorCodeItem item{newCustomColorId(), std::move(code), std::move(name), color};
    CustomColors colors = m_colors;
    colors.append(item);
    // The parameter is taken by value, so the local list is still whole for the write below. The
    // caller gets its item, and listeners the new list, before the database has answered.
    onCustomColorsUpdated(colors);
    writeCustomColors(colors);
    return item;
}

void PowerSyncCustomColorsRepository::updateCustomColor(std::optional<std::uint32_t> color,
                                                        QString code,
                                                        const QString &colorId,
                                                        std::optional<QString> name)
{
    CustomColors colors = m_colors;
    const auto found = std::find_if(colors.begin(), colors.end(), [&](const ColorCodeItem &item) {
        return item.colorId == colorId;
    });
    // The search runs on a copy, so an unknown id throws before the list, the stream or the row
    // has changed.
    if (found == colors.end())
        throw Error(u"No custom colour with the id "_s + colorId);
    found->colorCode = std::move(code);
    found->colorName = std::move(name);
    found->color = color;
    onCustomColorsUpdated(colors);
    writeCustomColors(colors);
}

// Replaces the whole document, so it needs the complete list, not just the changed colour. The
// JSON is built before the write starts, and the database pointer is passed by value, so the
// pending write needs nothing from this object.
void PowerSyncCustomColorsRepository::writeCustomColors(const CustomColors &colors)
{
    std::optional<std::pair<QString, QString>> backup;
    if (m_unreadable) {
        // A fresh UUID gives each backup its own row; with a fixed id, INSERT OR REPLACE would
        // overwrite an earlier backup.
        const QString backupId = m_userId + u":customColorsBackup:"_s
                                 + QUuid::createUuid().toString(QUuid::WithoutBraces);
        backup.emplace(backupId, m_unreadable->first);
        if (m_report) {
            m_report(m_unreadable->second,
                     u"Unreadable custom colours of the user kept as "_s + backupId);
        }
        m_unreadable.reset(); // kept once; the next write replaces a readable document
    }
    fireAndForget(
        writeDocument(
            m_database, m_userId + u":customColors"_s, documentJson(colors), std::move(backup)),
        u"write custom colours"_s);
}

} // namespace dazz
