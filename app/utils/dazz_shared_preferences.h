#pragma once

#include <coroutine>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "utils/known_account.h"

namespace dazz {

class Clock;
class PreferencesStore;

// Every device-local setting of the app under its fixed key, with its type and default.
// One per process, created at start-up and initialised before any screen reads it. Reads are
// synchronous from memory; each setter changes memory at once and returns the completion of
// the write to storage (it throws dazz::Error when storage fails); a setter given no value
// removes the key. UI thread only.
class DazzSharedPreferences
{
public:
    DazzSharedPreferences(PreferencesStore &store, const Clock &clock);
    DazzSharedPreferences(const DazzSharedPreferences &) = delete;
    DazzSharedPreferences &operator=(const DazzSharedPreferences &) = delete;
    ~DazzSharedPreferences();

    // Loads the store into memory, then wakes everyone waiting in waitUntilInitialized().
    QCoro::Task<bool> initialize();

    bool isInitialized() const { return m_initialized; }

    QCoro::Task<> waitUntilInitialized();

    // First start on this device ("first_launch_timestamp" absent): "system"; a device that
    // ran the app before: "light"; an existing theme stays.
    QCoro::Task<> saveDefaultThemeIfUnset();

    QString themeMode() const;
    QCoro::Task<> setThemeMode(std::optional<QString> mode);
    std::optional<QString> selectedLanguage() const;
    QCoro::Task<> setSelectedLanguage(std::optional<QString> languageCode);
    std::optional<QString> signedInEmail() const;
    QCoro::Task<> setSignedInEmail(std::optional<QString> email);
    std::optional<QString> signedInAccountType() const;
    QCoro::Task<> setSignedInAccountType(std::optional<QString> type);
    // Milliseconds since the epoch.
    std::optional<qint64> firstLaunchTimestamp() const;
    QCoro::Task<> setFirstLaunchTimestamp(std::optional<qint64> millis);
    std::optional<QString> recoveryPendingUid() const;
    QCoro::Task<> removeRecoveryPendingUid();

    std::optional<QString> projectsSortType() const;
    QCoro::Task<> setProjectsSortType(std::optional<QString> sortType);
    bool isGridViewEnabledForTabProjects() const;
    // The stored choice itself: none when the key was never written.
    std::optional<bool> storedGridViewForTabProjects() const;
    QCoro::Task<> setGridViewEnabledForTabProjects(bool enabled);
    bool isGridViewEnabledForWishList() const;
    QCoro::Task<> setGridViewEnabledForWishList(bool enabled);

    std::optional<QString> colorsTabDrillType() const;
    QCoro::Task<> setColorsTabDrillType(std::optional<QString> drillType);

    // The running timer of one user, kept under each key followed by "_" and the user id, so
    // one user's timer never touches another's; times in milliseconds since the epoch,
    // durations in milliseconds.
    std::optional<QString> runningTimerProjectId(const QString &uid) const;
    QCoro::Task<> setRunningTimerProjectId(QString uid, std::optional<QString> projectId);
    std::optional<QString> runningTimerSessionId(const QString &uid) const;
    QCoro::Task<> setRunningTimerSessionId(QString uid, std::optional<QString> sessionId);
    std::optional<qint64> runningTimerStartedAt(const QString &uid) const;
    QCoro::Task<> setRunningTimerStartedAt(QString uid, std::optional<qint64> millis);
    std::optional<qint64> runningTimerResumedAt(const QString &uid) const;
    QCoro::Task<> setRunningTimerResumedAt(QString uid, std::optional<qint64> millis);
    std::optional<qint64> runningTimerPausedAt(const QString &uid) const;
    QCoro::Task<> setRunningTimerPausedAt(QString uid, std::optional<qint64> millis);
    std::optional<qint64> runningTimerWorkedBeforeMillis(const QString &uid) const;
    QCoro::Task<> setRunningTimerWorkedBeforeMillis(QString uid, std::optional<qint64> millis);
    // Earlier versions kept one timer for the device with its owner beside it; that timer
    // moves to its owner's own keys when the owner signs in (unless the owner already has
    // one). Memory changes at once; the task completes when storage has the move.
    QCoro::Task<> adoptSharedRunningTimer(QString uid);

    // The phone projects tab's kit-check hint bubble, once dismissed.
    bool kitCheckHintSeen() const;
    QCoro::Task<> setKitCheckHintSeen();

    bool statsMoneyHidden() const;
    QCoro::Task<> setStatsMoneyHidden(bool hidden);

    // ISO 4217 code of the device's default currency; "USD" when none was chosen.
    QString selectedCurrency() const;
    bool hasSelectedCurrency() const;
    QCoro::Task<> setSelectedCurrency(std::optional<QString> code);

    QString catalogueName() const;
    QCoro::Task<> setCatalogueName(QString name);
    bool cataloguePurposeAsked() const;
    QCoro::Task<> setCataloguePurposeAsked();
    // The setup last made from a source ("projects", "wishlist", "settings"): always an
    // object, empty when absent or unreadable.
    nlohmann::ordered_json catalogueSetupOf(const QString &source) const;
    QCoro::Task<> setCatalogueSetupOf(const QString &source, const nlohmann::ordered_json &setup);

    // The signed-in account type, else "unknown" when an earlier session left a trace.
    std::optional<QString> lostSessionAccountType() const;

    // Newest first; unreadable entries, or an unreadable list, are left out.
    QList<KnownAccount> knownAccounts() const;
    QCoro::Task<> rememberAccount(QString type, QString uid);
    // Removes one account's keys, each removal stored before the next; the device's own
    // settings (theme, language, currency, views, catalogue, statistics) stay.
    QCoro::Task<> clearAccountScopedPrefs(QString uid);

    bool desktopAccessAllowedForUser(const QString &uid) const;
    QCoro::Task<> setDesktopAccessAllowedForUser(const QString &uid, bool allowed);

    std::optional<QString> desktopUpdateUrgencyForVersion(const QString &version) const;
    QCoro::Task<> setDesktopUpdateUrgencyForVersion(const QString &version, const QString &urgency);

    bool sparesReviewKept(const QString &projectId, const QString &drillTypeName) const;
    QCoro::Task<> markSparesReviewKept(const QString &projectId, const QString &drillTypeName);

    static constexpr int kMaxKnownAccounts = 10;

private:
    QCoro::Task<> setOrRemove(const QString &key, std::optional<QString> value);
    QCoro::Task<> setOrRemoveInt(const QString &key, std::optional<qint64> value);
    QCoro::Task<> storeKnownAccounts(const QList<KnownAccount> &accounts);

    PreferencesStore &m_store;
    const Clock &m_clock;
    bool m_initialized = false;
    std::vector<std::coroutine_handle<>> m_initWaiters;
};

} // namespace dazz
