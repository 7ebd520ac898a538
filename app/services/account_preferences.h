#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "models/currency.h"
#include "utils/owner_guard.h"
#include "utils/subject.h"

namespace dazz {

class Clock;
class DazzSharedPreferences;
class SyncDatabase;

// The signed-in account's default currency, kept in its synced `configuration` row (so it
// follows the user to every device) and mirrored into the device's "selected_currency".
// One per signed-in user, created with the tree and disposed with it. UI thread only;
// setDefaultCurrency and countKitsFollowingDefault throw SqliteError.
class AccountPreferences : public QObject
{
    Q_OBJECT

public:
    // The device's region code (ISO 3166-1), or nothing.
    using RegionSource = std::function<std::optional<QString>()>;

    AccountPreferences(std::shared_ptr<SyncDatabase> database,
                       DazzSharedPreferences &preferences,
                       QString uid,
                       const Clock &clock,
                       RegionSource region = systemRegion,
                       QObject *parent = nullptr);
    ~AccountPreferences() override;

    // Starts following the row and, once a fresh sync has completed, writes the first row
    // when the account has none. Returns at once.
    void initialize();

    Currency defaultCurrency();
    // The current currency at once, then each different one.
    Subscription listenDefaultCurrency(std::function<void(const Currency &)> listener);
    // Stores a new default; with `pin`, the kits that follow the default and have a money
    // amount keep that currency, in the same transaction.
    QCoro::Task<> setDefaultCurrency(Currency currency, std::optional<Currency> pin = {});
    // Kits without a currency of their own but with at least one money amount.
    QCoro::Task<std::int64_t> countKitsFollowingDefault();

    void dispose();

    bool isDisposed() const { return m_disposed; }

    // The region part of the system's locale.
    static std::optional<QString> systemRegion();
    // The currency in a row's data column: a JSON object whose "currency" is a code.
    static std::optional<Currency> currencyOfRow(const std::optional<QString> &data);

Q_SIGNALS:
    void changed();

private:
    struct FreshSyncAwaiter
    {
        AccountPreferences *owner;

        bool await_ready() const noexcept { return owner->m_freshSyncReady; }

        void await_suspend(std::coroutine_handle<> waiter) { owner->m_freshSyncWaiter = waiter; }

        void await_resume() const noexcept {}
    };

    BehaviorSubject<Currency> &subject();
    void adopt(const std::optional<Currency> &currency);
    QCoro::Task<> writeFirstRow();
    void wakeFreshSyncWaiter();

    QString m_uid;
    DazzSharedPreferences &m_preferences;
    std::shared_ptr<SyncDatabase> m_database;
    const Clock &m_clock;
    RegionSource m_regionOfDevice;
    std::unique_ptr<BehaviorSubject<Currency>> m_defaultCurrency;
    Subscription m_watch;
    Subscription m_statusSubscription;
    std::coroutine_handle<> m_freshSyncWaiter;
    bool m_freshSyncReady = false;
    bool m_disposed = false;
    LifeToken m_life;
};

} // namespace dazz
