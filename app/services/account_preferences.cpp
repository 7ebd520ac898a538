/*
 * Keeps one currency in step in three places: the account's configuration row, the device's
 * preferences and a subject that listeners follow. Both ways in, the row watch started by
 * initialize() and a committed setDefaultCurrency(), end in adopt(), which drops repeats and then
 * updates the preference, the subject and the signal. A separate coroutine waits for a recent sync
 * before it writes the account's first row. There is a single m_freshSyncWaiter, so only one such
 * writer can wait and initialize() is to be called once.
 */
#include "services/account_preferences.h"

#include <nlohmann/json.hpp>

#include <QLocale>

#include "sync/sync_database.h"
#include "utils/bounded_json.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

const QString kWatchSql = u"SELECT data FROM configuration WHERE id = ?"_s;
const QString kFirstRowTestSql = u"SELECT 1 FROM configuration WHERE id = ?"_s;
const QString kAnyKitSql = u"SELECT 1 FROM projects LIMIT 1"_s;
const QString kRowWriteSql =
    u"INSERT OR REPLACE INTO configuration (id, docType, data) VALUES (?, ?, ?)"_s;
// Fixes a currency on kits that have an amount but no currency of their own. With a pin of EUR, a
// kit with cost 12 and a NULL currency becomes EUR; a kit without amounts stays NULL and goes on
// following the default.
const QString kPinSql = u"UPDATE projects SET currency = ? WHERE currency IS NULL AND (cost IS "
                        u"NOT NULL OR shippingCost IS NOT NULL OR taxCost IS NOT NULL OR "
                        u"priceSold IS NOT NULL)"_s;
// The same condition as in kPinSql, and it must stay so: the number counted is the number of kits
// a pin would change.
const QString kCountSql = u"SELECT COUNT(*) AS kits FROM projects WHERE currency IS NULL AND "
                          u"(cost IS NOT NULL OR shippingCost IS NOT NULL OR taxCost IS NOT NULL "
                          u"OR priceSold IS NOT NULL)"_s;
const QString kDocType = u"preferences"_s;

QString rowData(const Currency &currency)
{
    return QString::fromStdString(Json{{"currency", currency.code().toStdString()}}.dump());
}

// Takes its values by value because the coroutine needs them across its awaits, where a reference
// into the caller's lambda could dangle. Only the transaction is a pointer, and it must last until
// the task ends.
QCoro::Task<> writeFirstRowIn(SqlTransaction *tx,
                              QString rowId,
                              bool hasSelectedCurrency,
                              QString selectedCode,
                              std::optional<QString> region)
{
    // Tested inside the transaction that writes, so a row that arrived in the meantime is kept,
    // not replaced.
    SqlParams test{rowId};
    if (co_await tx->getOptional(kFirstRowTestSql, std::move(test)))
        co_return;
    // a device that chose a currency, or an account that already has kits, keeps what it used
    const bool keepDevice = hasSelectedCurrency || (co_await tx->getOptional(kAnyKitSql));
    const Currency chosen = keepDevice
                                ? Currency::fromCode(selectedCode)
                                : Currency::ofRegion(region).value_or(Currency::fromCode(u"USD"_s));
    SqlParams write{rowId, kDocType, rowData(chosen)};
    co_await tx->execute(kRowWriteSql, std::move(write));
}

// Both writes share the caller's transaction, so kits are not left pinned to the old currency when
// storing the new default fails.
QCoro::Task<>
setDefaultIn(SqlTransaction *tx, QString rowId, QString code, std::optional<QString> pinnedCode)
{
    if (pinnedCode) {
        SqlParams pin{*pinnedCode};
        co_await tx->execute(kPinSql, std::move(pin));
    }
    SqlParams write{rowId, kDocType, rowData(Currency::fromCode(code))};
    co_await tx->execute(kRowWriteSql, std::move(write));
}

} // namespace

AccountPreferences::AccountPreferences(std::shared_ptr<SyncDatabase> database,
                                       DazzSharedPreferences &preferences,
                                       QString uid,
                                       const Clock &clock,
                                       RegionSource region,
                                       QObject *parent)
    : QObject(parent)
    , m_uid(std::move(uid))
    , m_preferences(preferences)
    , m_database(std::move(database))
    , m_clock(clock)
    , m_regionOfDevice(std::move(region))
{}

AccountPreferences::~AccountPreferences()
{
    dispose();
}

std::optional<QString> AccountPreferences::systemRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    return QLocale::territoryToCode(territory);
}

std::optional<Currency> AccountPreferences::currencyOfRow(const std::optional<QString> &data)
{
    if (!data || data->isEmpty())
        return std::nullopt;
    const Json json =
        parseBoundedJsonOrDiscarded(data->toUtf8(), kRowJsonBytes, "the preferences row");
    // Text that does not parse comes back as a discarded value, which is not an object either, so
    // this one test covers both cases.
    if (!json.is_object())
        return std::nullopt;
    const auto member = json.find("currency");
    if (member == json.end() || !member->is_string())
        return std::nullopt;
    const QString code = QString::fromStdString(member->get<std::string>());
    if (!Currency::isCode(code))
        return std::nullopt;
    return Currency::fromCode(code);
}

BehaviorSubject<Currency> &AccountPreferences::subject()
{
    // Built on first use from the device's stored choice, so there is a currency to show before
    // any row has been read.
    if (!m_defaultCurrency) {
        m_defaultCurrency = std::make_unique<BehaviorSubject<Currency>>(
            Currency::fromCode(m_preferences.selectedCurrency()));
    }
    return *m_defaultCurrency;
}

Currency AccountPreferences::defaultCurrency()
{
    return subject().value();
}

Subscription
AccountPreferences::listenDefaultCurrency(std::function<void(const Currency &)> listener)
{
    return subject().listen(std::move(listener));
}

void AccountPreferences::initialize()
{
    const QString rowId = m_uid + u":preferences"_s;
    m_watch = m_database->watch(
        kWatchSql,
        {rowId},
        [this](const SqlRows &rows) {
            if (rows.empty())
                return;
            adopt(currencyOfRow(rows.front().value(u"data"_s).text()));
        },
        [this](const Error &error) {
            if (!m_disposed)
                logger().error(u"Error watching the preferences row: "_s + error.toString());
        });
    fireAndForget(writeFirstRow(), u"first preferences row"_s);
}

void AccountPreferences::adopt(const std::optional<Currency> &currency)
{
    // A change made on this device can arrive twice, from setDefaultCurrency() and from the watch;
    // the second finds the same currency and stops, so listeners are told once. An unreadable row
    // gives no currency and leaves the current one in place.
    if (m_disposed || !currency || *currency == defaultCurrency())
        return;
    fireAndForget(m_preferences.setSelectedCurrency(currency->code()), u"selected currency"_s);
    subject().add(*currency);
    Q_EMIT changed();
}

void AccountPreferences::wakeFreshSyncWaiter()
{
    m_freshSyncReady = true;
    m_statusSubscription.cancel();
    // The handle is taken out before resuming, because the coroutine runs on at once inside
    // resume() and a handle left behind could be resumed a second time.
    if (auto waiter = std::exchange(m_freshSyncWaiter, {}))
        waiter.resume();
}

QCoro::Task<> AccountPreferences::writeFirstRow()
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    // a row written before the first download could overwrite the one the server holds
    const Instant threshold = m_clock.now() - 60s;
    // With the clock at 12:00:00 the threshold is 11:59:00: a sync finished at 11:59:30 will do,
    // after one at 11:58:00 the writer waits for the next. No sync at all counts as not fresh.
    const auto fresh = [threshold](const SyncStatus &status) {
        return status.lastSyncedAt && *status.lastSyncedAt > threshold;
    };
    if (fresh(database->currentStatus())) {
        m_freshSyncReady = true;
    } else {
        m_statusSubscription = database->listenStatus([this, fresh](const SyncStatus &status) {
            if (fresh(status))
                wakeFreshSyncWaiter();
        });
    }
    // Goes straight on when m_freshSyncReady is set; otherwise it parks here until
    // wakeFreshSyncWaiter() or dispose() resumes it, and the next test tells the two apart.
    co_await FreshSyncAwaiter{this};
    if (!alive || m_disposed)
        co_return;
    try {
        const QString rowId = m_uid + u":preferences"_s;
        const bool hasSelected = m_preferences.hasSelectedCurrency();
        const QString selected = m_preferences.selectedCurrency();
        const std::optional<QString> region = m_regionOfDevice ? m_regionOfDevice() : std::nullopt;
        const auto body = [rowId, hasSelected, selected, region](SqlTransaction &tx) {
            return writeFirstRowIn(&tx, rowId, hasSelected, selected, region);
        };
        co_await database->writeTransaction(body);
    } catch (const std::exception &e) {
        if (alive && !m_disposed)
            logger().error(u"Error writing the first preferences row: "_s + describeException(e));
    }
}

QCoro::Task<> AccountPreferences::setDefaultCurrency(Currency currency, std::optional<Currency> pin)
{
    const OwnerGuard alive(m_life);
    const auto database = m_database;
    const QString rowId = m_uid + u":preferences"_s;
    const QString code = currency.code();
    const std::optional<QString> pinnedCode = pin ? std::optional(pin->code()) : std::nullopt;
    const auto body = [rowId, code, pinnedCode](SqlTransaction &tx) {
        return setDefaultIn(&tx, rowId, code, pinnedCode);
    };
    co_await database->writeTransaction(body);
    // Reached only after the commit; a failed transaction throws above and leaves the current
    // currency as it was.
    if (alive)
        adopt(currency);
}

QCoro::Task<std::int64_t> AccountPreferences::countKitsFollowingDefault()
{
    const auto database = m_database;
    const auto row = co_await database->getOptional(kCountSql);
    co_return row ? row->value(u"kits"_s).integer().value_or(0) : 0;
}

void AccountPreferences::dispose()
{
    if (m_disposed)
        return;
    // Set first, because the writer resumed at the end runs on at once and has to find it set.
    m_disposed = true;
    m_watch.cancel();
    m_statusSubscription.cancel();
    if (m_defaultCurrency)
        m_defaultCurrency->close();
    disconnect(this, &AccountPreferences::changed, nullptr, nullptr);
    // lets a first-row writer still waiting for a sync finish (it sees the dispose)
    if (auto waiter = std::exchange(m_freshSyncWaiter, {}))
        waiter.resume();
}

} // namespace dazz
