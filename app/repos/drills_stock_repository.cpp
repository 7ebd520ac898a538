/*
 * Mirrors the table drillsStock in a list and an index by colour id, and changes both. Rows from
 * the watch query and local changes alike end in onNewDrillsStock, which swaps list and index and
 * tells the stream. Setting a single count publishes first and then writes without being awaited.
 * The batch changes each build a computation and pass it through replaceTotals, which collects the
 * undo list, to writeTotals, which reads, computes and stores in one transaction and publishes
 * afterwards.
 */
#include "repos/drills_stock_repository.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <QUuid>

#include "models/rounding.h"
#include "sync/sync_database.h"
#include "utils/error.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The column order of the table and of the JSON form.
constexpr std::array<DrillType, 6> kJsonOrder{DrillType::Square,
                                              DrillType::Round,
                                              DrillType::Special,
                                              DrillType::CrystalRound,
                                              DrillType::CrystalSquare,
                                              DrillType::CrystalSpecial};
// The column order of the insert statement.
constexpr std::array<DrillType, 6> kInsertOrder{DrillType::Round,
                                                DrillType::Square,
                                                DrillType::Special,
                                                DrillType::CrystalRound,
                                                DrillType::CrystalSquare,
                                                DrillType::CrystalSpecial};

// The value indexes the six entries of bagsByType directly, so the enumerators have to stay within
// 0 to 5.
std::size_t slot(DrillType type)
{
    return static_cast<std::size_t>(type);
}

// Double quotes make the name an SQL identifier. The same raw string names the column in fromRow
// and the key in toJson, so changing it affects all three.
QString quoted(DrillType type)
{
    return u'"' + rawStringValue(type) + u'"';
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QString &insertStatement()
{
    static const QString sql = []() -> QString {
        QStringList columns{u"\"colorId\""_s};
        for (const DrillType type : kInsertOrder)
            columns.append(quoted(type));
        // The eight marks stand for the id, the colour id and the six counts. A row that already
        // has the id is replaced as a whole.
        return u"INSERT OR REPLACE INTO drillsStock (id, "_s + columns.join(u", "_s)
               + u") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s;
    }();
    return sql;
}

// Values are bound by position, so this has to follow insertStatement: id, colour id, then
// kInsertOrder. A count that is none goes in as 0.
SqlParams insertParams(const CombinedStockRecord &record)
{
    SqlParams params{record.id.value_or(QString()), record.colorId};
    for (const DrillType type : kInsertOrder)
        params.emplace_back(record.bagsLeft(type));
    return params;
}

// The line break keeps the two parts apart, so that different pairs do not run together into one
// key.
QString stockKey(const QString &colorId, DrillType type)
{
    return colorId + u'\n' + rawStringValue(type);
}

// A row of the changed colours inside writeTotals: both keys must be text.
CombinedStockRecord readLockedRow(const SqlRow &row)
{
    // Where onRows skips a bad row, an error here leaves the transaction body before its first
    // write and fails the whole change.
    CombinedStockRecord record = CombinedStockRecord::fromRow(row);
    if (!record.colorId)
        throw Error(u"the stock row %1 has no colorId"_s.arg(row.value(u"id"_s).toDisplayString()));
    return record;
}

} // namespace

double CombinedStockRecord::bagsLeft(DrillType type) const
{
    return bagsByType[slot(type)].value_or(0);
}

CombinedStockRecord &CombinedStockRecord::setBagsLeft(DrillType type, double bags)
{
    bagsByType[slot(type)] = bags;
    return *this;
}

CombinedStockRecord CombinedStockRecord::fromRow(const SqlRow &row)
{
    CombinedStockRecord record;
    const SqlValue &id = row.value(u"id"_s);
    if (!id.isText())
        throw Error(u"\"id\" is not text"_s);
    record.id = id.text();
    const SqlValue &colorId = row.value(u"colorId"_s);
    // A null colour id is let through and leaves the field empty; onRows and readLockedRow reject
    // it themselves.
    if (!colorId.isNull() && !colorId.isText())
        throw Error(u"\"colorId\" is neither text nor null"_s);
    record.colorId = colorId.text();
    for (const DrillType type : kJsonOrder) {
        const SqlValue &count = row.value(rawStringValue(type));
        // The slot stays empty rather than 0. bagsLeft reads both as 0, but the comparison of two
        // records tells them apart.
        if (count.isNull())
            continue;
        const auto number = count.number();
        if (!number)
            throw Error(u"\"%1\" is not a number"_s.arg(rawStringValue(type)));
        record.bagsByType[slot(type)] = *number;
    }
    return record;
}

nlohmann::ordered_json CombinedStockRecord::toJson() const
{
    // The ordered form keeps keys as they are inserted: colorId first, then the types in
    // kJsonOrder.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["colorId"] =
        colorId ? nlohmann::ordered_json(colorId->toStdString()) : nlohmann::ordered_json(nullptr);
    for (const DrillType type : kJsonOrder)
        json[rawStringValue(type).toStdString()] = bagsLeft(type);
    return json;
}

PowerSyncDrillsStockRepository::PowerSyncDrillsStockRepository(
    std::shared_ptr<SyncDatabase> database)
    : m_database(std::move(database))
{
    // The callback holds a bare this, so the watch has to be cancelled before the object goes; the
    // destructor sees to that through dispose.
    m_watch = m_database->watch(
        u"SELECT * FROM drillsStock"_s,
        {},
        [this](const SqlRows &rows) { onRows(rows); },
        [](const Error &error) {
            logger().error(u"The stock watch query failed: "_s + error.toString());
        });
}

PowerSyncDrillsStockRepository::~PowerSyncDrillsStockRepository()
{
    // The owner may have called dispose already, so its steps have to bear being run twice.
    dispose();
}

void PowerSyncDrillsStockRepository::dispose()
{
    // The watch goes first, so that no later rows are published into a closed stream.
    m_watch.cancel();
    m_stream.close();
}

void PowerSyncDrillsStockRepository::onRows(const SqlRows &rows)
{
    StockRecords records;
    records.reserve(static_cast<qsizetype>(rows.size()));
    for (const SqlRow &row : rows) {
        // The try block sits inside the loop so that one unreadable row is logged and left out
        // while the others still reach the list.
        try {
            CombinedStockRecord record = CombinedStockRecord::fromRow(row);
            // the index is keyed by colour id: a row without one has no place in it
            if (!record.colorId)
                throw Error(u"\"colorId\" is null"_s);
            records.append(std::move(record));
        } catch (const Error &e) {
            logger().error(
                u"Error parsing the stock row %1: %2"_s.arg(row.toDisplayString(), e.message()));
        }
    }
    onNewDrillsStock(std::move(records));
}

// The one place that assigns m_records. The index holds positions in the new list, so both must
// change together, and the stream comes last so that a listener calling getStockRecordOrNull
// already finds the new state.
void PowerSyncDrillsStockRepository::onNewDrillsStock(StockRecords records)
{
    m_indexByColorId.clear();
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].colorId)
            m_indexByColorId.insert(*records[i].colorId, i); // a later record wins
    }
    m_records = std::move(records);
    m_stream.add(m_records);
}

std::optional<CombinedStockRecord>
PowerSyncDrillsStockRepository::getStockRecordOrNull(const QString &colorId) const
{
    const auto found = m_indexByColorId.constFind(colorId);
    if (found == m_indexByColorId.constEnd())
        return std::nullopt;
    return m_records.at(*found);
}

void PowerSyncDrillsStockRepository::updateStockRecordBagsLeft(DrillType type,
                                                               const QString &colorId,
                                                               double bags)
{
    // a stock never goes below 0, whichever way it is changed
    const double clamped = std::max(bags, 0.0);
    const auto existing = getStockRecordOrNull(colorId);
    if (!existing) {
        CombinedStockRecord record;
        record.colorId = colorId;
        record.setBagsLeft(type, clamped);
        // A QCoro task starts at once and runs to its first suspension, so the new record is
        // already published when this call returns.
        fireAndForget(insertDrillsStockAndAssignDocId(std::move(record)),
                      u"insert stock of "_s + colorId);
        return;
    }
    // The id can be dereferenced: fromRow demands one, and new records get theirs before they
    // enter the list.
    fireAndForget(updateBagsLeft(*existing->id, type, clamped), u"update stock of "_s + colorId);
}

QCoro::Task<>
PowerSyncDrillsStockRepository::insertDrillsStockAndAssignDocId(CombinedStockRecord record)
{
    // The id is set before publishing, so a second edit of the same colour finds this record and
    // updates its row instead of inserting another.
    record.id = newId();
    StockRecords records = m_records;
    records.append(record);
    onNewDrillsStock(std::move(records));
    // The local pointer keeps the database alive while the write is suspended, even if the
    // repository is destroyed meanwhile; nothing after the await touches this.
    const std::shared_ptr<SyncDatabase> database = m_database;
    co_await database->execute(insertStatement(), insertParams(record));
}

QCoro::Task<>
PowerSyncDrillsStockRepository::updateBagsLeft(QString recordId, DrillType type, double bags)
{
    // List and table get the same truncated value, so the row the watch brings back agrees with
    // what was published.
    const double rounded = truncatedDouble(bags, 1);
    logger().trace(u"Updating drillStock local: %1=%2. document - %3"_s.arg(
        rawStringValue(type), QString::number(rounded), recordId));
    const auto found = std::find_if(
        m_records.cbegin(), m_records.cend(), [&](const auto &r) { return r.id == recordId; });
    if (found != m_records.cend()) {
        // Writing to the copy detaches it from m_records, so the iterator stays valid until the
        // new list is published. When the id is not in the list, nothing is published but the
        // update still runs.
        StockRecords records = m_records;
        records[found - m_records.cbegin()].setBagsLeft(type, rounded);
        onNewDrillsStock(std::move(records));
    }
    const std::shared_ptr<SyncDatabase> database = m_database;
    const SqlParams params{rounded, recordId};
    // A column name cannot be a bound parameter, so it is put into the text; the values are bound.
    co_await database->execute(u"UPDATE drillsStock SET "_s + quoted(type) + u" = ? WHERE id = ?"_s,
                               params);
}

// The counts are read inside the transaction that stores the results, so the computation works
// from the table and not from m_records, which may lag behind. An error passes to the caller and
// leaves the list as it was.
QCoro::Task<> PowerSyncDrillsStockRepository::writeTotals(QStringList colorIds,
                                                          Computation computation)
{
    colorIds.removeDuplicates();
    if (colorIds.isEmpty())
        co_return;
    // Tells after the await whether the repository still exists; without it m_records could be
    // read from a destroyed object.
    const OwnerGuard alive(m_life);
    const std::shared_ptr<SyncDatabase> database = m_database;

    // A lambda coroutine reaches its captures through the lambda object, so it is a named local
    // that lives across the await. It captures copies and not this.
    const auto body = [colorIds,
                       computation](SqlTransaction &transaction) -> QCoro::Task<StockRecords> {
        QStringList marks;
        SqlParams params;
        for (const QString &colorId : colorIds) {
            marks.append(u"?"_s);
            params.emplace_back(colorId);
        }
        const SqlRows rows = co_await transaction.getAll(
            u"SELECT * FROM drillsStock WHERE colorId IN ("_s + marks.join(u", "_s) + u')', params);
        QHash<QString, CombinedStockRecord> stored;
        for (const SqlRow &row : rows) {
            CombinedStockRecord record = readLockedRow(row);
            stored.insert(*record.colorId, std::move(record)); // a later row wins
        }
        // A colour without a row counts as 0. The reader refers to the local stored, so a
        // computation must not keep it beyond its call.
        const QList<StockTotal> totals =
            computation([&stored](const QString &colorId, DrillType type) {
                const auto found = stored.constFind(colorId);
                return found == stored.constEnd() ? 0.0 : found->bagsLeft(type);
            });

        // Totals are grouped so that each colour takes one statement; the list keeps the order of
        // first appearance, which a QHash does not. Totals for A, B, A give one write for A with
        // two counts, then one for B.
        QStringList groupOrder;
        QHash<QString, QList<StockTotal>> groups;
        for (const StockTotal &total : totals) {
            if (!groups.contains(total.colorId))
                groupOrder.append(total.colorId);
            groups[total.colorId].append(total);
        }
        StockRecords written;
        for (const QString &colorId : std::as_const(groupOrder)) {
            const QList<StockTotal> &group = groups[colorId];
            // Only the rows of colorIds were read, so the computation must not return a colour
            // outside that list: it would be taken for new and get a second row.
            const bool isNew = !stored.contains(colorId);
            CombinedStockRecord record =
                isNew ? CombinedStockRecord{newId(), colorId, {}} : stored.value(colorId);
            for (const StockTotal &total : group)
                record.setBagsLeft(total.drillType, total.total);
            if (isNew) {
                co_await transaction.execute(insertStatement(), insertParams(record));
            } else {
                // Only the columns in the group are set. Two totals give two assignments and three
                // values, with the id last to match the WHERE clause.
                QStringList sets;
                SqlParams values;
                for (const StockTotal &total : group) {
                    sets.append(quoted(total.drillType) + u" = ?"_s);
                    values.emplace_back(total.total);
                }
                values.emplace_back(*record.id);
                co_await transaction.execute(
                    u"UPDATE drillsStock SET "_s + sets.join(u", "_s) + u" WHERE id = ?"_s, values);
            }
            written.append(std::move(record));
        }
        co_return written;
    };
    const StockRecords written = co_await database->writeTransaction(body);
    // When the owner is gone the rows are stored all the same, and there is just no list left to
    // publish.
    if (!alive || written.isEmpty())
        co_return;

    // Read after the await, because the watch may have replaced the list in the meantime.
    StockRecords records = m_records;
    QHash<QString, qsizetype> writtenById;
    for (qsizetype i = 0; i < written.size(); ++i)
        writtenById.insert(*written[i].id, i);
    for (CombinedStockRecord &record : records) {
        // Taking the id out of the map marks the record as placed. What remains is not in the list
        // yet and is appended below, so a new row the watch has already delivered is not added
        // twice.
        if (record.id && writtenById.contains(*record.id))
            record = written[writtenById.take(*record.id)];
    }
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (writtenById.contains(*written[i].id))
            records.append(written[i]);
    }
    onNewDrillsStock(std::move(records));
}

QCoro::Task<QList<StockTotal>>
PowerSyncDrillsStockRepository::replaceTotals(QStringList colorIds, Computation computation)
{
    // The computation is copied as a std::function, so the undo list is shared for all copies to
    // fill the same one.
    auto undo = std::make_shared<QList<StockTotal>>();
    const Computation keepChanged = [undo, computation](const Current &current) {
        QList<StockTotal> kept;
        for (const StockTotal &total : computation(current)) {
            const double before = current(total.colorId, total.drillType);
            // An unchanged total is neither written nor undone. With 3 stored, a total of 5 is
            // kept and 3 noted for undo, while a total of 3 is dropped.
            if (total.total == before)
                continue;
            kept.append(total);
            undo->append(StockTotal{total.colorId, total.drillType, before});
        }
        return kept;
    };
    co_await writeTotals(std::move(colorIds), keepChanged);
    co_return QList<StockTotal>(*undo);
}

QCoro::Task<QList<StockTotal>>
PowerSyncDrillsStockRepository::changeBags(QList<StockChange> changes)
{
    QStringList colorIds;
    for (const StockChange &change : std::as_const(changes))
        colorIds.append(change.colorId);
    const Computation apply = [changes](const Current &current) {
        QStringList order;
        QHash<QString, StockTotal> running;
        for (const StockChange &change : changes) {
            const QString key = stockKey(change.colorId, change.drillType);
            auto found = running.find(key);
            if (found == running.end()) {
                order.append(key);
                found = running.insert(key,
                                       StockTotal{change.colorId,
                                                  change.drillType,
                                                  current(change.colorId, change.drillType)});
            }
            // The floor applies after each change, so order matters: from 1 bag, -3 then +2 gives
            // 0 and then 2, not the 0 of the plain sum.
            found->total = std::max(truncatedDouble(found->total + change.bags, 1), 0.0);
        }
        QList<StockTotal> totals;
        for (const QString &key : std::as_const(order))
            totals.append(running.value(key));
        return totals;
    };
    co_return co_await replaceTotals(std::move(colorIds), apply);
}

QCoro::Task<QList<StockTotal>>
PowerSyncDrillsStockRepository::moveBags(QString colorId, DrillType from, DrillType to)
{
    QList<std::pair<QString, DrillType>> sources{{colorId, from}};
    co_return co_await moveBagsOfColors(std::move(sources), to);
}

QCoro::Task<QList<StockTotal>>
PowerSyncDrillsStockRepository::moveBagsOfColors(QList<std::pair<QString, DrillType>> sources,
                                                 DrillType to)
{
    QList<std::pair<QString, DrillType>> kept;
    QStringList colorIds;
    for (const auto &source : std::as_const(sources)) {
        // A move onto the same type has to be dropped: 4 bags would be set to 0 and then to 4 + 4
        // = 8.
        if (source.second != to) {
            kept.append(source);
            colorIds.append(source.first);
        }
    }
    if (kept.isEmpty())
        co_return QList<StockTotal>{};
    const Computation move = [kept, to](const Current &current) {
        QList<StockTotal> totals;
        for (const auto &[colorId, from] : kept) {
            // The reader still gives the stored counts after this zero is listed. Moving 2 Round
            // to a Square of 3 yields Round 0 and Square 5.
            totals.append(StockTotal{colorId, from, 0});
            totals.append(StockTotal{
                colorId, to, truncatedDouble(current(colorId, to) + current(colorId, from), 1)});
        }
        return totals;
    };
    co_return co_await replaceTotals(std::move(colorIds), move);
}

// The returned list holds the counts just replaced, so passing it back in redoes the change. A
// colour that had no row before the change keeps its new row, with the counts back at 0.
QCoro::Task<QList<StockTotal>> PowerSyncDrillsStockRepository::restoreBags(QList<StockTotal> totals)
{
    QStringList colorIds;
    for (const StockTotal &total : std::as_const(totals))
        colorIds.append(total.colorId);
    const Computation restore = [totals](const Current &) { return totals; };
    co_return co_await replaceTotals(std::move(colorIds), restore);
}

} // namespace dazz
