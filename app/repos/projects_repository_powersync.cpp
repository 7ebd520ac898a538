/*
 * Keeps the kits in the database's projects table and feeds the lists in memory from it. Two
 * watches turn rows into kits with readRows, and takeReadRows passes them on to the lists. Writes
 * that know their new value publish it first and then run the SQL. Changes that depend on the
 * stored value run a rewrite coroutine in a write transaction, which reads what is stored, applies
 * the caller's function and updates it, and the result is published after that. Methods that touch
 * the repository after an await hold an OwnerGuard, as it may be destroyed meanwhile.
 */
#include "repos/projects_repository_powersync.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include <QThread>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>

#include "models/project_json.h"
#include "repos/projects_repository_rows.h"
#include "sync/sql_row_json.h"
#include "sync/sync_database.h"
#include "utils/bounded_json.h"
#include "utils/logger.h"
#include "utils/utf8_text.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// Integers are tested before numbers in general, because is_number is true for them too and 3
// would be stored as 3.0. Null, arrays and objects become NULL; rowValues sends the JSON columns
// elsewhere.
SqlValue sqlOf(const Json &value)
{
    if (value.is_string())
        return textFromUtf8(value.get_ref<const std::string &>());
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number())
        return value.get<double>();
    return nullptr;
}

// An empty array gives NULL and ["a"] gives its JSON text, so a kit without tags or colour issues
// leaves the column NULL. listText differs: it writes an empty list as [].
SqlValue nullWhenEmpty(const Json &list)
{
    return list.empty() ? SqlValue() : SqlValue(QString::fromStdString(list.dump()));
}

template <typename Record>
Json listJson(const QList<Record> &records)
{
    Json list = Json::array();
    for (const Record &record : records)
        list.push_back(toJson(record));
    return list;
}

SqlValue tagsText(const QStringList &tags)
{
    Json list = Json::array();
    for (const QString &tag : tags)
        list.push_back(tag.toStdString());
    return nullWhenEmpty(list);
}

SqlValue colourIssuesText(const QList<ColourIssue> &issues)
{
    return nullWhenEmpty(listJson(issues));
}

SqlValue listText(const Json &list)
{
    return QString::fromStdString(list.dump());
}

SqlValue leftoversText(const std::optional<ProjectLeftovers> &leftovers)
{
    return leftovers ? SqlValue(QString::fromStdString(toJson(*leftovers).dump())) : SqlValue();
}

SqlValue isoText(const std::optional<LocalDateTime> &date)
{
    return date ? SqlValue(formatIso8601Utc(*date)) : SqlValue();
}

// The 30 values of the write list, in its order.
SqlParams rowValues(const Project &project)
{
    // `form` is const, and reading a missing key of a const JSON object is undefined in
    // nlohmann::json. A column in the write list that has no case of its own below therefore needs
    // a key of the same name in toJson(project).
    const Json form = toJson(project);
    SqlParams values;
    values.reserve(project_rows::writeColumns().size());
    // The statements bind by position, so the values must follow writeColumns exactly;
    // insertProject puts the id in front of them and the updates put it behind.
    for (const QString &column : project_rows::writeColumns()) {
        const std::string key = column.toStdString();
        // Stored as the number 1 or 0; a row with another flag is on neither list and is logged by
        // the third watch.
        if (column == u"isWishList"_s)
            values.emplace_back(project.isWishList() ? 1 : 0);
        else if (column == u"dateOrdered"_s)
            values.push_back(isoText(project.dateOrdered()));
        else if (column == u"dateReceived"_s)
            values.push_back(isoText(project.dateReceived()));
        else if (column == u"dateStarted"_s)
            values.push_back(isoText(project.dateStarted()));
        else if (column == u"dateFinished"_s)
            values.push_back(isoText(project.dateFinished()));
        else if (column == u"dateAbandoned"_s)
            values.push_back(isoText(project.dateAbandoned()));
        else if (column == u"colourIssues"_s)
            values.push_back(colourIssuesText(project.colourIssues()));
        else if (column == u"tags"_s)
            values.push_back(tagsText(project.tags()));
        else if (column == u"leftovers"_s)
            values.push_back(leftoversText(project.leftovers()));
        else if (project_rows::isJsonColumn(column))
            values.push_back(form[key].is_null() ? SqlValue() : listText(form[key]));
        else if (form[key].is_number_float() && !std::isfinite(form[key].get<double>()))
            throw NonFiniteNumberError(column);
        else
            values.push_back(sqlOf(form[key]));
    }
    return values;
}

// The parsed JSON of a single column; null for NULL, empty or non-text. Broken text throws.
Json columnJson(const std::optional<SqlRow> &row, const QString &column)
{
    // `row` must hold a row: it is read without a check, and the rewrite coroutines have dealt
    // with a missing one before they call this.
    const auto text = row->value(column).text();
    if (!text || text->isEmpty())
        return nullptr;
    std::string why;
    Json parsed = parseBoundedJsonOrDiscarded(text->toUtf8(), kRowJsonBytes, "the column", &why);
    // the reason, not the text: a kit's columns are the user's data
    if (parsed.is_discarded())
        throw JsonReadError(u"column %1: %2"_s.arg(column, QString::fromStdString(why)));
    return parsed;
}

QList<WorkLogRecord> workLogFromJson(const Json &value)
{
    QList<WorkLogRecord> records;
    if (!value.is_array())
        return records;
    for (const Json &element : value)
        records.append(workLogRecordFromJson(element));
    return records;
}

QStringList tagsFromColumn(const std::optional<SqlRow> &row)
{
    const auto text = row->value(u"tags"_s).text();
    if (!text || text->isEmpty())
        return {};
    // Broken text counts as no tags here, where columnJson would throw, so it does not stop a tag
    // change for the other kits in the same call.
    const Json parsed = parseBoundedJsonOrDiscarded(text->toUtf8(), kRowJsonBytes, "the tags");
    return parsed.is_discarded() ? QStringList() : projectTagsFromJson(parsed);
}

bool sameIds(const Project &project, const QString &projectId)
{
    return project.documentID() == projectId;
}

// Read-modify-write bodies: static coroutines with value parameters, so nothing they use lives
// in a lambda's captures.
QCoro::Task<std::optional<QList<ColourIssue>>> rewriteColourIssues(
    SqlTransaction *tx, QString projectId, ProjectsRepository::ColourIssuesChange change)
{
    SqlParams params1{projectId};
    const auto row =
        co_await tx->getOptional(project_rows::kSelectColourIssuesSql, std::move(params1));
    // A kit without a row is no error here, unlike in rewriteWorkLog. The caller gets the same
    // nothing as for an unchanged list and publishes in neither case.
    if (!row)
        co_return std::nullopt;
    const QList<ColourIssue> stored = colourIssuesFromJson(columnJson(row, u"colourIssues"_s));
    QList<ColourIssue> changed = change(stored);
    if (changed == stored)
        co_return std::nullopt;
    SqlParams params2{colourIssuesText(changed), projectId};
    co_await tx->execute(project_rows::kUpdateColourIssuesSql, std::move(params2));
    co_return changed;
}

using LeftoversResult = std::optional<std::optional<ProjectLeftovers>>;

// The outer optional tells whether anything was written, the inner one is the new value. Empty
// outside means no row or no change; a filled outer one with nothing inside means the leftovers
// were removed.
QCoro::Task<LeftoversResult>
rewriteLeftovers(SqlTransaction *tx, QString projectId, ProjectsRepository::LeftoversChange change)
{
    SqlParams params3{projectId};
    const auto row =
        co_await tx->getOptional(project_rows::kSelectLeftoversSql, std::move(params3));
    if (!row)
        co_return std::nullopt;
    const auto stored = projectLeftoversFromJson(columnJson(row, u"leftovers"_s));
    auto changed = change(stored);
    if (changed == stored)
        co_return std::nullopt;
    SqlParams params4{leftoversText(changed), projectId};
    co_await tx->execute(project_rows::kUpdateLeftoversSql, std::move(params4));
    co_return LeftoversResult(std::move(changed));
}

struct TagChanges
{
    QMap<QString, QStringList> former;
    QList<std::pair<QString, QStringList>> updated; // in the order of the ids
};

QCoro::Task<TagChanges>
rewriteTags(SqlTransaction *tx, QStringList projectIds, ProjectsRepository::TagsChange change)
{
    TagChanges result;
    for (const QString &projectId : projectIds) {
        SqlParams params5{projectId};
        const auto row = co_await tx->getOptional(project_rows::kSelectTagsSql, std::move(params5));
        // One missing kit is passed over, so the tags of the others still change.
        if (!row)
            continue;
        const QStringList former = tagsFromColumn(row);
        QStringList changed = change(projectId, former);
        if (changed == former)
            continue;
        SqlParams params6{tagsText(changed), projectId};
        co_await tx->execute(project_rows::kUpdateTagsSql, std::move(params6));
        result.former.insert(projectId, former);
        result.updated.append({projectId, std::move(changed)});
    }
    co_return result;
}

using WorkLogChange =
    std::function<std::optional<QList<WorkLogRecord>>(const QList<WorkLogRecord> &)>;

// Shared by adding, changing and removing a work interval. A missing kit throws here instead of
// being ignored. The new list is not compared with the stored one, so the log is written whenever
// `change` returns a list, even an equal one.
QCoro::Task<std::optional<QList<WorkLogRecord>>>
rewriteWorkLog(SqlTransaction *tx, QString projectId, WorkLogChange change)
{
    SqlParams params7{projectId};
    const auto row = co_await tx->getOptional(project_rows::kSelectWorkLogSql, std::move(params7));
    if (!row)
        throw ProjectNotFoundError(projectId);
    const QList<WorkLogRecord> stored = workLogFromJson(columnJson(row, u"workLogRecords"_s));
    auto changed = change(stored);
    if (!changed)
        co_return std::nullopt;
    SqlParams params8{listText(listJson(*changed)), projectId};
    co_await tx->execute(project_rows::kUpdateWorkLogSql, std::move(params8));
    co_return changed;
}

QCoro::Task<std::optional<QList<ProgressImageRecord>>> rewriteProgressImages(
    SqlTransaction *tx, QString projectId, ProjectsRepository::ProgressImagesChange change)
{
    SqlParams params11{projectId};
    const auto row =
        co_await tx->getOptional(project_rows::kSelectProgressImagesSql, std::move(params11));
    if (!row)
        throw ProjectNotFoundError(projectId);
    QList<ProgressImageRecord> stored;
    const Json list = columnJson(row, u"progressImages"_s);
    if (list.is_array()) {
        for (const Json &element : list)
            stored.append(progressImageRecordFromJson(element));
    }
    auto changed = change(stored);
    if (!changed || *changed == stored)
        co_return std::nullopt;
    SqlParams params12{listText(listJson(*changed)), projectId};
    co_await tx->execute(project_rows::kUpdateProgressImagesSql, std::move(params12));
    co_return changed;
}

QCoro::Task<bool>
rewriteCover(SqlTransaction *tx, QString projectId, std::optional<QString> expected, QString url)
{
    SqlParams params15{projectId};
    const auto row =
        co_await tx->getOptional(project_rows::kSelectImageUrlSql, std::move(params15));
    if (!row)
        throw ProjectNotFoundError(projectId);
    const auto stored = row->value(u"imageUrl"_s).text();
    // Empty text counts as no cover, so `expected` without a value matches it as well as NULL.
    const std::optional<QString> current =
        stored && !stored->isEmpty() ? stored : std::optional<QString>();
    // Compared inside the transaction, so a cover stored since the caller looked is kept: with
    // `expected` a.jpg and b.jpg stored, the result is false and b.jpg stays.
    if (current != expected)
        co_return false;
    SqlParams params16{url, projectId};
    co_await tx->execute(project_rows::kUpdateImageUrlSql, std::move(params16));
    co_return true;
}

QCoro::Task<ProjectsRepository::EditedProjectWrite> rewriteEditedRow(
    SqlTransaction *tx, QString projectId, ProjectsRepository::EditedProjectMerge merge)
{
    SqlParams params13{projectId};
    const auto row = co_await tx->getOptional(project_rows::kSelectRowSql, std::move(params13));
    if (!row)
        throw ProjectNotFoundError(projectId);
    // `written` needs some kit until the merge has run, since a Project is built from these three
    // values; the next statement replaces it.
    ProjectsRepository::EditedProjectWrite write{
        PowerSyncProjectsRepository::projectFromRow(*row),
        Project(DrillType::Square, FullOrPartialDrillType::Full, ProjectStatusTypes::NotReceived)};
    // The id is set after the merge, so the kit that is published carries the id of the row that
    // was written, whatever `merge` returned.
    write.written = merge(write.previous).copyWith({.documentID = projectId});
    SqlParams params14 = rowValues(write.written);
    params14.emplace_back(projectId);
    co_await tx->execute(project_rows::updateSql(), std::move(params14));
    co_return write;
}

} // namespace

PowerSyncProjectsRepository::PowerSyncProjectsRepository(std::shared_ptr<SyncDatabase> database)
    : m_database(std::move(database))
{
    const auto onError = [](const Error &error) {
        logger().error(u"projects watch failed: "_s + error.toString());
    };
    // The delivery callbacks use `this`, which is why the watches are cancelled in dispose, and so
    // by the destructor. readRows gets no repository: what it could not read comes back in
    // `skipped` and is logged on delivery.
    m_collectionWatch = m_database->watchRead<ReadRows>(
        project_rows::kWatchCollectionSql,
        {},
        readRows,
        [this](ReadRows &read) { onNewProjectItems(takeReadRows(read)); },
        onError);
    m_wishlistWatch = m_database->watchRead<ReadRows>(
        project_rows::kWatchWishlistSql,
        {},
        readRows,
        [this](ReadRows &read) { onNewWishlistItems(takeReadRows(read)); },
        onError);
    m_unlistedWatch = m_database->watch(
        project_rows::kWatchUnlistedSql,
        {},
        [this](const SqlRows &rows) {
            for (const SqlRow &row : rows)
                logSkippedRow(row.value(u"id"_s).text().value_or(QString()),
                              u"its wishlist flag is neither 0 nor 1"_s);
        },
        onError);
}

void PowerSyncProjectsRepository::logSkippedRow(const QString &id, const QString &reason)
{
    // by id only: the columns are the user's data; once, as every list change reads them again
    if (m_loggedSkippedRows.contains(id))
        return;
    m_loggedSkippedRows.insert(id);
    logger().error(u"kit row skipped: table=projects id=%1: %2"_s.arg(id, reason));
}

PowerSyncProjectsRepository::~PowerSyncProjectsRepository()
{
    // A virtual call in a destructor runs this class's version, which cancels the watches before
    // the members their callbacks use are destroyed.
    dispose();
}

SqlParams PowerSyncProjectsRepository::rowFromProject(const Project &project)
{
    return rowValues(project);
}

// A row that cannot be read as a kit ends in an exception; readRows catches that for each row,
// while rewriteEditedRow lets it end the save.
Project PowerSyncProjectsRepository::projectFromRow(const SqlRow &row)
{
    return projectFromJson(project_rows::kitJsonFromRow(sqlRowJson(row)));
}

PowerSyncProjectsRepository::ReadRows PowerSyncProjectsRepository::readRows(SqlRows rows)
{
    // Reading a kit's row is most of a large collection's start; parts of it go to the pool's
    // threads while this one reads its own part.
    constexpr std::size_t kRowsPerPart = 250;
    // A part for each full 250 rows, at most one per thread and at least one: with 4 threads, 200
    // rows give 1 part, 600 give 2 and 5000 give 4. The minimum of one keeps parts.front() valid
    // when there are no rows.
    const std::size_t partCount = std::max<std::size_t>(
        1,
        std::min<std::size_t>(rows.size() / kRowsPerPart,
                              std::size_t(std::max(1, QThread::idealThreadCount()))));
    // Sized once and never resized, so each thread fills its own element and needs no lock.
    std::vector<ReadRows> parts(partCount);
    const auto readPart = [&rows, &parts, partCount](ReadRows &part) {
        // blockingMap passes only the element, so its index comes from its address in the vector.
        const std::size_t index = std::size_t(&part - parts.data());
        // Whole-number division leaves no gap or overlap, as one part's end is the next one's
        // start: 1001 rows in 4 parts split at 250, 500 and 750, and the last part takes 251.
        const std::size_t from = rows.size() * index / partCount;
        const std::size_t to = rows.size() * (index + 1) / partCount;
        part.projects.reserve(qsizetype(to - from));
        for (std::size_t i = from; i < to; ++i) {
            // Caught for each row, so one unreadable kit is left out and the rest of its part is
            // still read.
            try {
                part.projects.append(projectFromRow(rows[i]));
            } catch (const std::exception &e) {
                part.skipped.append(
                    {rows[i].value(u"id"_s).text().value_or(QString()), describeException(e)});
            }
        }
    };
    if (partCount == 1)
        readPart(parts.front());
    else
        QtConcurrent::blockingMap(parts, readPart);
    // The parts are joined by index, not by when they finished, so the kits keep the order of the
    // query.
    ReadRows read = std::move(parts.front());
    read.projects.reserve(qsizetype(rows.size()));
    for (std::size_t i = 1; i < partCount; ++i) {
        read.projects.append(std::move(parts[i].projects));
        read.skipped.append(std::move(parts[i].skipped));
    }
    return read;
}

ProjectsRepository::ProjectList PowerSyncProjectsRepository::takeReadRows(ReadRows &read)
{
    // Logged here and not in readRows, whose parts may run on pool threads, so those threads do
    // not touch the set of logged ids.
    for (const auto &[id, reason] : read.skipped)
        logSkippedRow(id, reason);
    return std::move(read.projects);
}

void PowerSyncProjectsRepository::publishWithout(const QString &projectId, bool wishlist)
{
    ProjectList list = wishlist ? wishlistItems() : projectItems();
    list.removeIf([&](const Project &p) { return sameIds(p, projectId); });
    if (wishlist)
        onNewWishlistItems(std::move(list));
    else
        onNewProjectItems(std::move(list));
}

QCoro::Task<ProjectsRepository::InsertResult>
PowerSyncProjectsRepository::insertProject(Project project)
{
    // `alive` tells after the await whether the repository still exists; it must be taken before
    // the first await.
    const OwnerGuard alive(m_life);
    // A copy of the shared pointer keeps the database object alive through the await even when the
    // repository goes meanwhile.
    const auto database = m_database;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Project stored = project.copyWith({.documentID = id});
    SqlParams params{id};
    // Made before the kit is published, so a non-finite number throws while the lists are still
    // untouched.
    for (SqlValue &value : rowValues(stored))
        params.push_back(std::move(value));
    ProjectList side = stored.isWishList() ? wishlistItems() : projectItems();
    side.append(stored);
    if (stored.isWishList())
        onNewWishlistItems(std::move(side));
    else
        onNewProjectItems(std::move(side));
    try {
        co_await database->execute(project_rows::insertSql(), std::move(params));
    } catch (const std::exception &) {
        // the kit was published before the write: take it back out, it was never stored
        if (alive)
            publishWithout(id, stored.isWishList());
        throw;
    }
    co_return stored;
}

QCoro::Task<> PowerSyncProjectsRepository::modifyProjectData(Project project)
{
    // Nothing of the repository is used after the await, so a copy of the database pointer is
    // enough and no OwnerGuard is needed.
    const auto database = m_database;
    const QString id = project.documentID().value_or(QString());
    // before publishing: a kit that cannot be stored must not show as saved
    SqlParams params = rowValues(project);
    params.emplace_back(id);
    publishModified(project);
    // a kit not in memory yet (its watch result still on the way) is written all the same;
    // one that is not stored at all fails instead of vanishing silently
    const ExecResult result =
        co_await database->execute(project_rows::updateSql(), std::move(params));
    if (result.changes == 0)
        throw ProjectNotFoundError(id);
}

QCoro::Task<> PowerSyncProjectsRepository::deleteProject(QString projectId)
{
    const auto database = m_database;
    const auto holds = [&](const ProjectList &list) {
        return std::any_of(
            list.begin(), list.end(), [&](const Project &p) { return sameIds(p, projectId); });
    };
    // A kit on neither list triggers no publish, and the row is deleted all the same. Deleting a
    // kit that is not stored is no error: the number of changed rows is not looked at.
    if (holds(projectItems()))
        publishWithout(projectId, false);
    else if (holds(wishlistItems()))
        publishWithout(projectId, true);
    SqlParams params9{projectId};
    co_await database->execute(project_rows::kDeleteSql, std::move(params9));
}

QCoro::Task<> PowerSyncProjectsRepository::changeProjectColourIssues(QString projectId,
                                                                     ColourIssuesChange change)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    // Captures are copies, and the coroutine takes them by value, so the body depends on neither
    // the repository nor this call's parameters.
    const auto body = [projectId, change](SqlTransaction &tx) {
        return rewriteColourIssues(&tx, projectId, change);
    };
    const auto changed = co_await database->writeTransaction(body);
    if (!alive || !changed)
        co_return;
    // Looked up again after the await, as the lists may have changed meanwhile; only the colour
    // issues are replaced in the current kit.
    if (const auto project = projectByDocumentId(projectId))
        emitReplacedProject(project->copyWith({.colourIssues = *changed}));
}

QCoro::Task<> PowerSyncProjectsRepository::changeProjectLeftovers(QString projectId,
                                                                  LeftoversChange change)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    const auto body = [projectId, change](SqlTransaction &tx) {
        return rewriteLeftovers(&tx, projectId, change);
    };
    const auto changed = co_await database->writeTransaction(body);
    if (!alive || !changed)
        co_return;
    if (const auto project = projectByDocumentId(projectId))
        emitReplacedProject(project->copyWith({.leftovers = *changed}));
}

QCoro::Task<QMap<QString, QStringList>>
PowerSyncProjectsRepository::changeProjectTags(QStringList projectIds, TagsChange change)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    const auto body = [projectIds, change](SqlTransaction &tx) {
        return rewriteTags(&tx, projectIds, change);
    };
    TagChanges changes = co_await database->writeTransaction(body);
    // The tags are stored whether or not the repository still exists, so the undo data goes back
    // either way.
    if (!alive)
        co_return changes.former;
    QList<Project> replaced;
    for (const auto &[projectId, tags] : changes.updated) {
        if (const auto project = projectByDocumentId(projectId))
            replaced.append(project->copyWith({.tags = tags}));
    }
    emitReplacedProjects(replaced);
    co_return changes.former;
}

QCoro::Task<> PowerSyncProjectsRepository::changeWorkLog(QString projectId, WorkLogChange change)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    // the stored log, not the in-memory copy: a change committed meanwhile (another write, a
    // download) is kept, and so is every other column
    const auto body = [projectId, change](SqlTransaction &tx) {
        return rewriteWorkLog(&tx, projectId, change);
    };
    const auto changed = co_await database->writeTransaction(body);
    if (!alive || !changed)
        co_return;
    if (const auto project = projectByDocumentId(projectId))
        emitReplacedProject(project->copyWith({.workLogRecords = *changed}));
}

QCoro::Task<> PowerSyncProjectsRepository::addProjectWorkInterval(QString projectId,
                                                                  WorkLogRecord record)
{
    // The record goes in twice: into the log in memory to show at once, then into the stored log,
    // whose result is published in its place. If the stored log has a record B that memory lacks,
    // the lists first show the new record without B, then both.
    if (const auto project = projectByDocumentId(projectId)) {
        emitReplacedProject(project->copyWith(
            {.workLogRecords = withWorkInterval(project->workLogRecords(), record)}));
    }
    // named first: g++ 12 frees a lambda's captures twice when it shares a co_await's expression
    const auto change = [record](const QList<WorkLogRecord> &stored) {
        return std::optional(withWorkInterval(stored, record));
    };
    co_await changeWorkLog(projectId, change);
}

QCoro::Task<>
PowerSyncProjectsRepository::modifyProjectWorkInterval(QString projectId,
                                                       QString recordId,
                                                       LocalDateTime timeStarted,
                                                       LocalDateTime timeEnded,
                                                       std::optional<Duration> activeDuration)
{
    // Unlike a new interval, a changed one shows only after the transaction, as modifiedWorkLog
    // judges the stored log and may find nothing to change. That function is static, so the copies
    // captured by = do not include `this`.
    const auto change = [=](const QList<WorkLogRecord> &stored) {
        return modifiedWorkLog(stored, recordId, timeStarted, timeEnded, activeDuration);
    };
    co_await changeWorkLog(projectId, change);
}

QCoro::Task<> PowerSyncProjectsRepository::removeProjectWorkInterval(QString projectId,
                                                                     QString recordId)
{
    // Returns a list even when no record has the id, so the stored log is then written back with
    // the same records.
    const auto change = [recordId](const QList<WorkLogRecord> &stored) {
        QList<WorkLogRecord> kept = stored;
        kept.removeIf([&](const WorkLogRecord &r) { return r.recordId() == recordId; });
        return std::optional(kept);
    };
    co_await changeWorkLog(projectId, change);
}

QCoro::Task<>
PowerSyncProjectsRepository::updateProjectProgressImages(QString projectId,
                                                         QList<ProgressImageRecord> images)
{
    const auto database = m_database;
    // The given list replaces the stored one without reading it; changeProjectProgressImages is
    // for changes that build on what is stored.
    if (const auto project = projectByDocumentId(projectId))
        emitReplacedProject(project->copyWith({.progressImages = images}));
    SqlParams params10{listText(listJson(images)), projectId};
    const ExecResult result =
        co_await database->execute(project_rows::kUpdateProgressImagesSql, std::move(params10));
    if (result.changes == 0)
        throw ProjectNotFoundError(projectId);
}

QCoro::Task<> PowerSyncProjectsRepository::changeProjectProgressImages(QString projectId,
                                                                       ProgressImagesChange change)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    const auto body = [projectId, change](SqlTransaction &tx) {
        return rewriteProgressImages(&tx, projectId, change);
    };
    const auto changed = co_await database->writeTransaction(body);
    if (!alive || !changed)
        co_return;
    if (const auto project = projectByDocumentId(projectId))
        emitReplacedProject(project->copyWith({.progressImages = *changed}));
}

QCoro::Task<bool> PowerSyncProjectsRepository::changeProjectCover(QString projectId,
                                                                  std::optional<QString> expected,
                                                                  QString url)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    const auto body = [projectId, expected, url](SqlTransaction &tx) {
        return rewriteCover(&tx, projectId, expected, url);
    };
    const bool changed = co_await database->writeTransaction(body);
    // The answer is about the stored cover, so it stays true when the repository is gone and only
    // the publishing is left out.
    if (!alive || !changed)
        co_return changed;
    if (const auto project = projectByDocumentId(projectId))
        emitReplacedProject(project->copyWith({.imageUrl = url}));
    co_return changed;
}

QCoro::Task<ProjectsRepository::EditedProjectWrite>
PowerSyncProjectsRepository::saveEditedProject(QString projectId, EditedProjectMerge merge)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    const std::optional<Project> before = projectByDocumentId(projectId);
    // shown at once, as modifyProjectData does; the stored row decides what is written
    if (before)
        publishModified(merge(*before).copyWith({.documentID = projectId}));
    // `merge` may run twice, on the kit in memory above and on the stored row in here, so it must
    // work from the kit it is given and not rely on being called once.
    const auto body = [projectId, merge](SqlTransaction &tx) {
        return rewriteEditedRow(&tx, projectId, merge);
    };
    std::optional<EditedProjectWrite> write;
    std::exception_ptr failure;
    try {
        write = co_await database->writeTransaction(body);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (failure) {
        // the kit shown before the write never reached the database
        if (alive && before)
            publishModified(*before);
        std::rethrow_exception(failure);
    }
    // Published again, since the stored row may have held what memory lacked: a photo stored
    // meanwhile can be missing from the first version shown and present in this one.
    if (alive)
        publishModified(write->written);
    co_return std::move(*write);
}

void PowerSyncProjectsRepository::dispose()
{
    // The watches stop before the subjects close, so their callbacks no longer reach a repository
    // on its way out.
    m_collectionWatch.cancel();
    m_wishlistWatch.cancel();
    m_unlistedWatch.cancel();
    ProjectsRepository::dispose();
}

} // namespace dazz
