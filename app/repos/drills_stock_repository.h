#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "models/project_enums.h"
#include "utils/owner_guard.h"
#include "utils/subject.h"

namespace dazz {

class SqlRow;
class SyncDatabase;

// One colour's stock of drill bags per drill type (fractions of a bag allowed).
struct CombinedStockRecord
{
    std::optional<QString> id; // none only before a new record is given its id
    std::optional<QString> colorId;
    std::array<std::optional<double>, 6> bagsByType; // indexed by DrillType

    // The count as stock operations read it: 0 when none.
    double bagsLeft(DrillType type) const;
    CombinedStockRecord &setBagsLeft(DrillType type, double bags);

    // Reads the row's "id" and columns; throws Error for a wrong type.
    static CombinedStockRecord fromRow(const SqlRow &row);
    // {"colorId", "Square", "Round", "Special", "CrystalRound", "CrystalSquare",
    // "CrystalSpecial"}; a count that is none is written as 0; the id is not part of it.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const CombinedStockRecord &, const CombinedStockRecord &) = default;
};

// A change of one colour's stock: bags to add, negative to take.
struct StockChange
{
    QString colorId;
    DrillType drillType = DrillType::Square;
    double bags = 0;

    friend bool operator==(const StockChange &, const StockChange &) = default;
};

// Bags in stock of one colour and drill type. Every change returns the totals as they were
// before it, and restoreBags writes such a list back.
struct StockTotal
{
    QString colorId;
    DrillType drillType = DrillType::Square;
    double total = 0;

    friend bool operator==(const StockTotal &, const StockTotal &) = default;
};

using StockRecords = QList<CombinedStockRecord>;

// The user's spare drill bags by colour and drill type. Signed-in scope; UI thread. Every
// change is published before it is written; the changes return their undo lists and throw
// SqliteError when the database refuses them.
class DrillsStockRepository
{
public:
    virtual ~DrillsStockRepository() = default;
    virtual const StockRecords &stockRecords() const = 0;
    // Every new list; a new listener gets no replay of the current one.
    virtual Subject<StockRecords> &stockRecordsStream() = 0;
    virtual std::optional<CombinedStockRecord>
    getStockRecordOrNull(const QString &colorId) const = 0;
    // Sets one count, never below 0; publishes at once and writes without being awaited.
    virtual void updateStockRecordBagsLeft(DrillType type, const QString &colorId, double bags) = 0;
    virtual QCoro::Task<QList<StockTotal>> changeBags(QList<StockChange> changes) = 0;
    virtual QCoro::Task<QList<StockTotal>>
    moveBags(QString colorId, DrillType from, DrillType to) = 0;
    // Moves each colour's bags from its own source type to `to`, in the list's order.
    virtual QCoro::Task<QList<StockTotal>>
    moveBagsOfColors(QList<std::pair<QString, DrillType>> sources, DrillType to) = 0;
    // Stores the totals as given (not rounded, not clamped).
    virtual QCoro::Task<QList<StockTotal>> restoreBags(QList<StockTotal> totals) = 0;
    virtual void dispose() = 0;
};

// The stock in the table drillsStock of the user's local database, kept in step by a watch
// query (which also brings what sync downloads).
class PowerSyncDrillsStockRepository final : public DrillsStockRepository
{
public:
    // Given the stored count of a colour and drill type, the totals to store.
    using Current = std::function<double(const QString &colorId, DrillType type)>;
    using Computation = std::function<QList<StockTotal>(const Current &current)>;

    explicit PowerSyncDrillsStockRepository(std::shared_ptr<SyncDatabase> database);
    ~PowerSyncDrillsStockRepository() override;

    const StockRecords &stockRecords() const override { return m_records; }

    Subject<StockRecords> &stockRecordsStream() override { return m_stream; }

    std::optional<CombinedStockRecord> getStockRecordOrNull(const QString &colorId) const override;
    void updateStockRecordBagsLeft(DrillType type, const QString &colorId, double bags) override;
    QCoro::Task<QList<StockTotal>> changeBags(QList<StockChange> changes) override;
    QCoro::Task<QList<StockTotal>> moveBags(QString colorId, DrillType from, DrillType to) override;
    QCoro::Task<QList<StockTotal>> moveBagsOfColors(QList<std::pair<QString, DrillType>> sources,
                                                    DrillType to) override;
    QCoro::Task<QList<StockTotal>> restoreBags(QList<StockTotal> totals) override;
    // Ends the watch, then closes the stream.
    void dispose() override;

    // Gives the record a new id, publishes it, then inserts its row.
    QCoro::Task<> insertDrillsStockAndAssignDocId(CombinedStockRecord record);
    // In one write transaction: reads the colours' rows, runs `computation` on their counts
    // and stores what it returns; then publishes the written records.
    QCoro::Task<> writeTotals(QStringList colorIds, Computation computation);

private:
    QCoro::Task<> updateBagsLeft(QString recordId, DrillType type, double bags);
    QCoro::Task<QList<StockTotal>> replaceTotals(QStringList colorIds, Computation computation);
    void onRows(const std::vector<SqlRow> &rows);
    void onNewDrillsStock(StockRecords records);

    std::shared_ptr<SyncDatabase> m_database;
    StockRecords m_records;
    QHash<QString, qsizetype> m_indexByColorId;
    Subject<StockRecords> m_stream;
    Subscription m_watch;
    LifeToken m_life;
};

} // namespace dazz
