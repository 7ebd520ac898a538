/*
 * Keeps the published tag list in step with the tags table. A watch publishes the stored rows,
 * while each change first publishes the list it expects and then writes it. The writes go through
 * writtenOrRestored(), which has the table read again after a failure, so that a change that was
 * not stored does not stay in the list. The repository may be destroyed while a write or read is
 * suspended, so the code after such a wait checks the life token before it touches members.
 */
#include "repos/tags_repository_powersync.h"

#include <algorithm>

#include <QUuid>

#include "models/tag_positions.h"
#include "sync/sync_database.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The id settles the order of tags with equal positions. The watch and the re-read share this
// text, so both publish the same order.
const QString kWatchSql = u"SELECT * FROM tags ORDER BY position, id"_s;
const QString kInsertSql =
    u"INSERT INTO tags (id, label, color, description, position) VALUES (?, ?, ?, ?, ?)"_s;
const QString kUpdateSql = u"UPDATE tags SET label = ?, color = ?, description = ? WHERE id = ?"_s;
const QString kDeleteSql = u"DELETE FROM tags WHERE id = ?"_s;
const QString kUpdatePositionSql = u"UPDATE tags SET position = ? WHERE id = ?"_s;

// Writes one row at a time in the caller's transaction, which has to outlive this coroutine. The
// changes come by value so that they live in the coroutine's own frame while it is suspended.
QCoro::Task<> writePositions(SqlTransaction *tx, TagPositionChanges changes)
{
    for (const auto &[id, position] : changes) {
        SqlParams params{position, id};
        co_await tx->execute(kUpdatePositionSql, std::move(params));
    }
}

bool anotherHasLabel(const QList<Tag> &tags, const QString &id, const QString &label)
{
    return std::any_of(tags.begin(), tags.end(), [&](const Tag &tag) {
        // The tag's own id is left out, so a tag never clashes with itself.
        return tag.id != id && isSameTagLabel(tag.label, label);
    });
}

} // namespace

PowerSyncTagsRepository::PowerSyncTagsRepository(std::shared_ptr<SyncDatabase> database)
    : m_database(std::move(database))
{
    // The row callback holds a bare this, so the watch has to be cancelled before the object goes;
    // the destructor does so through dispose().
    m_watch = m_database->watch(
        kWatchSql,
        {},
        [this](const SqlRows &rows) { publishRows(rows); },
        [](const Error &error) { logger().error(u"tags watch failed: "_s + error.toString()); });
}

PowerSyncTagsRepository::~PowerSyncTagsRepository()
{
    PowerSyncTagsRepository::dispose();
}

// Only a missing id or a blank label rejects a row. A missing colour becomes gray, an empty
// description becomes none, and a position without a number becomes 0, which sorts before a tag at
// 1.
std::optional<Tag> PowerSyncTagsRepository::tagFromRow(const SqlRow &row)
{
    const auto id = row.value(u"id"_s).text();
    const auto label = row.value(u"label"_s).text();
    if (!id || !label || trimmedTagText(*label).isEmpty()) {
        logger().error(u"Leaving out the tag row "_s + row.toDisplayString()
                       + u": it has no name"_s);
        return std::nullopt;
    }
    const auto description = row.value(u"description"_s).text();
    const auto color = row.value(u"color"_s).text();
    return Tag{*id,
               *label,
               color ? tagColorFromStoredName(*color) : TagColor::Gray,
               description && !description->isEmpty() ? description : std::nullopt,
               row.value(u"position"_s).number().value_or(0.0)};
}

void PowerSyncTagsRepository::publishRows(const std::vector<SqlRow> &rows)
{
    TagList tags;
    tags.reserve(static_cast<qsizetype>(rows.size()));
    for (const SqlRow &row : rows) {
        if (auto tag = tagFromRow(row))
            tags.append(std::move(*tag));
    }
    publish(std::move(tags));
}

// Starts the re-read without waiting for it, because its caller is inside a catch block, where C++
// does not allow co_await.
void PowerSyncTagsRepository::republishStored()
{
    if (!isDisposed())
        fireAndForget(rereadStored(m_database, this, m_life.watch()), u"tags re-read"_s);
}

// The database and the life token come as parameters so that nothing is read through the
// repository after the wait. self is used only when the token still exists and is true.
QCoro::Task<> PowerSyncTagsRepository::rereadStored(std::shared_ptr<SyncDatabase> database,
                                                    PowerSyncTagsRepository *self,
                                                    std::weak_ptr<const bool> alive)
{
    const SqlRows rows = co_await database->getAll(kWatchSql);
    const auto living = alive.lock();
    if (living && *living)
        self->publishRows(rows);
}

template <typename T>
QCoro::Task<> PowerSyncTagsRepository::writtenOrRestored(QCoro::Task<T> write)
{
    // Made before the wait, while m_life certainly exists; the catch block then asks it whether
    // members may still be used.
    const OwnerGuard alive(m_life);
    try {
        co_await std::move(write);
    } catch (const std::exception &) {
        if (alive)
            republishStored();
        throw;
    }
}

QCoro::Task<std::optional<Tag>> PowerSyncTagsRepository::createTag(QString label, TagColor color)
{
    const auto normalized = normalizedTagLabel(label);
    if (!normalized)
        co_return std::nullopt;
    if (auto existing = tagByLabel(*normalized))
        co_return existing;

    TagList tags = currentTags();
    // after the largest position, negative ones included
    double next = 1;
    if (!tags.isEmpty()) {
        // Starting from a real position and not from 0 matters for negative lists: -5 and -3 give
        // the new tag -2, where a start at 0 would give 1.
        double largest = tags.constFirst().position;
        for (const Tag &tag : tags)
            largest = std::max(largest, tag.position);
        next = largest + 1;
    }
    const Tag created{
        QUuid::createUuid().toString(QUuid::WithoutBraces), *normalized, color, std::nullopt, next};
    tags.append(created);
    publish(std::move(tags));

    // The local copy keeps the database alive while the write is suspended, even when the
    // repository goes in the meantime.
    const auto database = m_database;
    SqlParams params{created.id, created.label, storedName(color), nullptr, created.position};
    co_await writtenOrRestored(database->execute(kInsertSql, std::move(params)));
    co_return created;
}

QCoro::Task<bool> PowerSyncTagsRepository::updateTag(Tag tag)
{
    const auto stored = tagById(tag.id);
    if (!stored)
        co_return false;
    // a label kept as it is passes even when it came by sync outside the rules
    const auto label = tag.label == stored->label ? std::optional<QString>(tag.label)
                                                  : normalizedTagLabel(tag.label);
    const NoteCheck note = checkedTagNote(tag.description);
    if (!label || !note.valid)
        co_return false;
    // a tag whose label another tag shares (by sync) may still change its colour or note
    if (!isSameTagLabel(*label, stored->label) && anotherHasLabel(currentTags(), tag.id, *label))
        co_return false;

    // Starting from the stored tag keeps its position, so a different position in the argument is
    // ignored; reorderTags() is the way to change it.
    Tag changed = *stored;
    changed.label = *label;
    changed.color = tag.color;
    changed.description = note.note;
    // Nothing differs, so there is no publish and no write, yet the call counts as a success.
    if (changed == *stored)
        co_return true;

    TagList tags = currentTags();
    // This matches the whole tag, not just its id. It finds the tag because nothing is awaited
    // between the look-up and this line, so the list cannot have changed.
    std::replace(tags.begin(), tags.end(), *stored, changed);
    publish(std::move(tags));

    const auto database = m_database;
    SqlParams params{changed.label, storedName(changed.color), changed.description, changed.id};
    co_await writtenOrRestored(database->execute(kUpdateSql, std::move(params)));
    co_return true;
}

// An unknown id is no error: the same list is published again and the DELETE matches no row.
QCoro::Task<> PowerSyncTagsRepository::deleteTag(QString id)
{
    TagList tags = currentTags();
    tags.removeIf([&](const Tag &tag) { return tag.id == id; });
    publish(std::move(tags));

    const auto database = m_database;
    SqlParams params{id};
    co_await writtenOrRestored(database->execute(kDeleteSql, std::move(params)));
}

QCoro::Task<> PowerSyncTagsRepository::reorderTags(QStringList ids)
{
    TagPositionChanges changes = tagPositionsAfterReorder(currentTags(), ids);
    if (changes.empty())
        co_return;

    TagList tags = currentTags();
    // Tags without an entry in the changes keep their position.
    for (Tag &tag : tags) {
        const auto found = std::find_if(changes.begin(), changes.end(), [&](const auto &change) {
            return change.first == tag.id;
        });
        if (found != changes.end())
            tag.position = found->second;
    }
    // The new positions were set in place, so the list is out of order until it is sorted.
    sortTagsByPosition(tags);
    publish(std::move(tags));

    const auto database = m_database;
    // Each call gives writePositions() its own copy of the changes, so the coroutine does not
    // depend on the lambda's captures.
    const auto body = [changes = std::move(changes)](SqlTransaction &tx) {
        return writePositions(&tx, changes);
    };
    co_await writtenOrRestored(database->writeTransaction(body));
}

void PowerSyncTagsRepository::dispose()
{
    // The watch is cancelled before the stream is closed, so its rows stop first.
    m_watch.cancel();
    TagsRepository::dispose();
}

} // namespace dazz
