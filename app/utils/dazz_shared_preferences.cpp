/*
 * Typed settings are read from and written to a key-value PreferencesStore. Getters answer at once
 * from the store, and setters hand back the task of its write or removal. initialize() loads the
 * store and then wakes the coroutines parked in waitUntilInitialized(). Values that belong to one
 * account carry its uid at the end of their key, while structured values such as the known
 * accounts are kept as JSON text. adoptSharedRunningTimer() moves a timer from bare keys to an
 * account's own keys, and clearAccountScopedPrefs() removes what an account left.
 */
#include "utils/dazz_shared_preferences.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "utils/bounded_json.h"
#include "utils/clock.h"
#include "utils/preferences_store.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace dazz {
namespace {

// keys beside their defaults
const QString kFirstLaunchTimestamp = u"first_launch_timestamp"_s;
const QString kThemeMode = u"theme_mode"_s;
const QString kDefaultThemeMode = u"system"_s;
const QString kSelectedLanguage = u"selected_language"_s;
const QString kSignedInEmail = u"signed_in_email"_s;
const QString kSignedInAccountType = u"signed_in_account_type"_s;
const QString kKnownAccounts = u"known_accounts"_s;
const QString kDesktopAccessAllowedPrefix = u"desktop_access_allowed_"_s;
// Completed with a uid. lostSessionAccountType() takes a key with this prefix as a sign that an
// account was once used here, whatever its value.
const QString kMigrationModePrefix = u"migration_mode_"_s;
const QString kRecoveryPendingUid = u"recovery_pending_uid"_s;
// One key for all versions: the value holds the version and its urgency, so a new write replaces
// what was known of another version.
const QString kDesktopUpdateUrgency = u"desktop_update_urgency"_s;
const QString kProjectsSortType = u"projects_sort_type"_s;
const QString kTabProjectsGridView = u"tab_projects_grid_view_enabled"_s;
const QString kTabWishlistGridView = u"tab_wishlist_grid_view_enabled"_s;
const QString kColorsTabDrillType = u"colors_tab_drill_type"_s;
// Holds a string list with one entry per kept pair of project and drill type, in the form
// sparesEntry() builds.
const QString kSparesReviewKept = u"spares_review_kept"_s;
const QString kRunningTimerProjectId = u"running_timer_project_id"_s;
const QString kRunningTimerSessionId = u"running_timer_session_id"_s;
const QString kRunningTimerStartedAt = u"running_timer_started_at"_s;
const QString kRunningTimerResumedAt = u"running_timer_resumed_at"_s;
const QString kRunningTimerPausedAt = u"running_timer_paused_at"_s;
const QString kRunningTimerWorkedBefore = u"running_timer_worked_before"_s;
// the owner of the timer that earlier versions kept under the bare keys
const QString kRunningTimerUserId = u"running_timer_user_id"_s;
// the timer's keys in the order they are written
const QStringList kRunningTimerKeys = {
    kRunningTimerProjectId,
    kRunningTimerStartedAt,
    kRunningTimerResumedAt,
    kRunningTimerPausedAt,
    kRunningTimerWorkedBefore,
    kRunningTimerSessionId,
};
const QString kStatsMoneyHidden = u"stats_money_hidden"_s;
const QString kKitCheckHintSeen = u"kit_check_hint_seen"_s;
const QString kSelectedCurrency = u"selected_currency"_s;
const QString kDefaultCurrency = u"USD"_s;
const QString kCatalogueName = u"catalogue_name"_s;
const QString kCatalogueSetupPrefix = u"catalogue_setup_"_s;
const QString kCataloguePurposeAsked = u"catalogue_purpose_asked"_s;

const QString kRegisteredSource = u"session"_s;
const QString kUnknownAccountType = u"unknown"_s;

// what an account leaves on the device, in the order the clean-up removes it
const QStringList kAccountScopedKeys = {
    u"account_nudge_last_prompt_timestamp"_s,
    u"account_nudge_dismiss_count"_s,
    u"account_nudge_milestone_5_projects"_s,
    u"account_nudge_project_count_at_dismiss"_s,
    kSignedInAccountType,
    kSignedInEmail,
};

// Parks a coroutine in the given list until initialize() resumes it, or lets it run on without
// suspending when loading is done. The ready flag is copied at construction, so the object has to
// be awaited in the expression that creates it.
class InitWaiter
{
public:
    explicit InitWaiter(bool ready, std::vector<std::coroutine_handle<>> *waiters)
        : m_ready(ready)
        , m_waiters(waiters)
    {}

    bool await_ready() const noexcept { return m_ready; }

    void await_suspend(std::coroutine_handle<> waiter) const { m_waiters->push_back(waiter); }

    void await_resume() const noexcept {}

private:
    bool m_ready;
    std::vector<std::coroutine_handle<>> *m_waiters;
};

// Joins with an underscore: "running_timer_project_id" and uid "abc" give
// "running_timer_project_id_abc". Readers, writers and the clean-up all build the key here, so a
// change of form would orphan the stored values.
QString userKey(const QString &key, const QString &uid)
{
    return key + u'_' + uid;
}

// Project "p1" and drill type "round" give "p1 round". Marking and looking up must build the same
// text, because the entries are compared whole.
QString sparesEntry(const QString &projectId, const QString &drillTypeName)
{
    return projectId + u' ' + drillTypeName;
}

} // namespace

DazzSharedPreferences::DazzSharedPreferences(PreferencesStore &store, const Clock &clock)
    : m_store(store)
    , m_clock(clock)
{}

DazzSharedPreferences::~DazzSharedPreferences() = default;

// If loading throws, the flag stays false and the waiters stay parked, so a later successful call
// can still wake them.
QCoro::Task<bool> DazzSharedPreferences::initialize()
{
    co_await m_store.load();
    // Set before the waiters run, so that one which calls waitUntilInitialized() again passes
    // straight through.
    m_initialized = true;
    // The member is emptied before the first resume, so a further initialize(), even one called
    // from a resumed coroutine, finds no handle to resume a second time.
    const auto waiters = std::exchange(m_initWaiters, {});
    // Each waiter runs here, in order of arrival, up to its next suspension or its end, before
    // initialize() itself returns.
    for (const auto waiter : waiters)
        waiter.resume();
    co_return true;
}

QCoro::Task<> DazzSharedPreferences::waitUntilInitialized()
{
    co_await InitWaiter(m_initialized, &m_initWaiters);
}

// Leaves a stored theme alone. Otherwise a recorded first launch marks an existing installation,
// which gets "light", while a new one gets "system". On a first start this must therefore run
// before setFirstLaunchTimestamp(), or the new installation would get "light" as well.
QCoro::Task<> DazzSharedPreferences::saveDefaultThemeIfUnset()
{
    if (m_store.contains(kThemeMode))
        co_return;
    const QString mode = m_store.contains(kFirstLaunchTimestamp) ? u"light"_s : u"system"_s;
    co_await m_store.setValue(kThemeMode, mode);
}

// No value removes the key, so the getter falls back to its default or to nullopt. An empty string
// is still a value and is stored.
QCoro::Task<> DazzSharedPreferences::setOrRemove(const QString &key, std::optional<QString> value)
{
    if (value)
        return m_store.setValue(key, std::move(*value));
    return m_store.remove(key);
}

QCoro::Task<> DazzSharedPreferences::setOrRemoveInt(const QString &key, std::optional<qint64> value)
{
    if (value)
        return m_store.setValue(key, *value);
    return m_store.remove(key);
}

QString DazzSharedPreferences::themeMode() const
{
    return m_store.stringValue(kThemeMode).value_or(kDefaultThemeMode);
}

QCoro::Task<> DazzSharedPreferences::setThemeMode(std::optional<QString> mode)
{
    return setOrRemove(kThemeMode, std::move(mode));
}

std::optional<QString> DazzSharedPreferences::selectedLanguage() const
{
    return m_store.stringValue(kSelectedLanguage);
}

QCoro::Task<> DazzSharedPreferences::setSelectedLanguage(std::optional<QString> languageCode)
{
    return setOrRemove(kSelectedLanguage, std::move(languageCode));
}

std::optional<QString> DazzSharedPreferences::signedInEmail() const
{
    return m_store.stringValue(kSignedInEmail);
}

QCoro::Task<> DazzSharedPreferences::setSignedInEmail(std::optional<QString> email)
{
    return setOrRemove(kSignedInEmail, std::move(email));
}

std::optional<QString> DazzSharedPreferences::signedInAccountType() const
{
    return m_store.stringValue(kSignedInAccountType);
}

QCoro::Task<> DazzSharedPreferences::setSignedInAccountType(std::optional<QString> type)
{
    return setOrRemove(kSignedInAccountType, std::move(type));
}

std::optional<qint64> DazzSharedPreferences::firstLaunchTimestamp() const
{
    return m_store.intValue(kFirstLaunchTimestamp);
}

QCoro::Task<> DazzSharedPreferences::setFirstLaunchTimestamp(std::optional<qint64> millis)
{
    return setOrRemoveInt(kFirstLaunchTimestamp, millis);
}

std::optional<QString> DazzSharedPreferences::recoveryPendingUid() const
{
    return m_store.stringValue(kRecoveryPendingUid);
}

QCoro::Task<> DazzSharedPreferences::removeRecoveryPendingUid()
{
    return m_store.remove(kRecoveryPendingUid);
}

std::optional<QString> DazzSharedPreferences::projectsSortType() const
{
    return m_store.stringValue(kProjectsSortType);
}

QCoro::Task<> DazzSharedPreferences::setProjectsSortType(std::optional<QString> sortType)
{
    return setOrRemove(kProjectsSortType, std::move(sortType));
}

bool DazzSharedPreferences::isGridViewEnabledForTabProjects() const
{
    return m_store.boolValue(kTabProjectsGridView).value_or(false);
}

// Tells a view that was never chosen (nullopt) from one switched off (false);
// isGridViewEnabledForTabProjects() gives false for both.
std::optional<bool> DazzSharedPreferences::storedGridViewForTabProjects() const
{
    return m_store.boolValue(kTabProjectsGridView);
}

QCoro::Task<> DazzSharedPreferences::setGridViewEnabledForTabProjects(bool enabled)
{
    return m_store.setValue(kTabProjectsGridView, enabled);
}

bool DazzSharedPreferences::isGridViewEnabledForWishList() const
{
    return m_store.boolValue(kTabWishlistGridView).value_or(false);
}

QCoro::Task<> DazzSharedPreferences::setGridViewEnabledForWishList(bool enabled)
{
    return m_store.setValue(kTabWishlistGridView, enabled);
}

std::optional<QString> DazzSharedPreferences::colorsTabDrillType() const
{
    return m_store.stringValue(kColorsTabDrillType);
}

QCoro::Task<> DazzSharedPreferences::setColorsTabDrillType(std::optional<QString> drillType)
{
    return setOrRemove(kColorsTabDrillType, std::move(drillType));
}

// The timer's values lie under keys ending in the uid, so accounts on one device keep separate
// timers. Each setter changes a single key, so starting or clearing a whole timer takes several
// calls.
std::optional<QString> DazzSharedPreferences::runningTimerProjectId(const QString &uid) const
{
    return m_store.stringValue(userKey(kRunningTimerProjectId, uid));
}

QCoro::Task<> DazzSharedPreferences::setRunningTimerProjectId(QString uid,
                                                              std::optional<QString> projectId)
{
    return setOrRemove(userKey(kRunningTimerProjectId, uid), std::move(projectId));
}

std::optional<QString> DazzSharedPreferences::runningTimerSessionId(const QString &uid) const
{
    return m_store.stringValue(userKey(kRunningTimerSessionId, uid));
}

QCoro::Task<> DazzSharedPreferences::setRunningTimerSessionId(QString uid,
                                                              std::optional<QString> sessionId)
{
    return setOrRemove(userKey(kRunningTimerSessionId, uid), std::move(sessionId));
}

std::optional<qint64> DazzSharedPreferences::runningTimerStartedAt(const QString &uid) const
{
    return m_store.intValue(userKey(kRunningTimerStartedAt, uid));
}

QCoro::Task<> DazzSharedPreferences::setRunningTimerStartedAt(QString uid,
                                                              std::optional<qint64> millis)
{
    return setOrRemoveInt(userKey(kRunningTimerStartedAt, uid), millis);
}

std::optional<qint64> DazzSharedPreferences::runningTimerResumedAt(const QString &uid) const
{
    return m_store.intValue(userKey(kRunningTimerResumedAt, uid));
}

QCoro::Task<> DazzSharedPreferences::setRunningTimerResumedAt(QString uid,
                                                              std::optional<qint64> millis)
{
    return setOrRemoveInt(userKey(kRunningTimerResumedAt, uid), millis);
}

std::optional<qint64> DazzSharedPreferences::runningTimerPausedAt(const QString &uid) const
{
    return m_store.intValue(userKey(kRunningTimerPausedAt, uid));
}

QCoro::Task<> DazzSharedPreferences::setRunningTimerPausedAt(QString uid,
                                                             std::optional<qint64> millis)
{
    return setOrRemoveInt(userKey(kRunningTimerPausedAt, uid), millis);
}

std::optional<qint64>
DazzSharedPreferences::runningTimerWorkedBeforeMillis(const QString &uid) const
{
    return m_store.intValue(userKey(kRunningTimerWorkedBefore, uid));
}

QCoro::Task<> DazzSharedPreferences::setRunningTimerWorkedBeforeMillis(QString uid,
                                                                       std::optional<qint64> millis)
{
    return setOrRemoveInt(userKey(kRunningTimerWorkedBefore, uid), millis);
}

// Acts only when the stored owner equals `uid`; with no owner or another one, nothing is touched.
// The owner key is removed too, so a second call returns at once. `uid` is taken by value because
// the coroutine may suspend while still needing it.
QCoro::Task<> DazzSharedPreferences::adoptSharedRunningTimer(QString uid)
{
    if (m_store.stringValue(kRunningTimerUserId) != uid)
        co_return;
    // A project id under the account's own key counts as a timer of its own. That timer wins: the
    // shared one is then removed without being copied, and the two are never mixed.
    const bool hasOwn = m_store.contains(userKey(kRunningTimerProjectId, uid));
    // every value is read before the first write, so the move is whole in memory at once
    QList<std::pair<QString, std::optional<PreferenceValue>>> moves;
    // A key that is not set is kept as nullopt and skipped when writing, so a timer that was never
    // paused does not gain a pause time.
    for (const QString &key : kRunningTimerKeys)
        moves.append({key, m_store.value(key)});
    // QCoro tasks start when they are called, not when awaited. Collecting them starts every write
    // and removal before the first co_await can let other code run; awaiting each one in turn
    // would expose a half-moved timer.
    std::vector<QCoro::Task<>> writes;
    if (!hasOwn) {
        for (const auto &[key, value] : moves) {
            if (value)
                writes.push_back(m_store.setValue(userKey(key, uid), *value));
        }
    }
    for (const QString &key : kRunningTimerKeys)
        writes.push_back(m_store.remove(key));
    writes.push_back(m_store.remove(kRunningTimerUserId));
    for (auto &write : writes)
        co_await std::move(write);
}

bool DazzSharedPreferences::kitCheckHintSeen() const
{
    return m_store.boolValue(kKitCheckHintSeen).value_or(false);
}

QCoro::Task<> DazzSharedPreferences::setKitCheckHintSeen()
{
    return m_store.setValue(kKitCheckHintSeen, true);
}

bool DazzSharedPreferences::statsMoneyHidden() const
{
    return m_store.boolValue(kStatsMoneyHidden).value_or(false);
}

QCoro::Task<> DazzSharedPreferences::setStatsMoneyHidden(bool hidden)
{
    return m_store.setValue(kStatsMoneyHidden, hidden);
}

QString DazzSharedPreferences::selectedCurrency() const
{
    return m_store.stringValue(kSelectedCurrency).value_or(kDefaultCurrency);
}

// Separates a currency the user chose from the default, which selectedCurrency() cannot do: it
// gives "USD" both when that is stored and when nothing is.
bool DazzSharedPreferences::hasSelectedCurrency() const
{
    return m_store.contains(kSelectedCurrency);
}

QCoro::Task<> DazzSharedPreferences::setSelectedCurrency(std::optional<QString> code)
{
    return setOrRemove(kSelectedCurrency, std::move(code));
}

QString DazzSharedPreferences::catalogueName() const
{
    return m_store.stringValue(kCatalogueName).value_or(QString());
}

QCoro::Task<> DazzSharedPreferences::setCatalogueName(QString name)
{
    // Outer white space is dropped: "  Home " is stored as "Home". A name of spaces alone is
    // stored empty, which compares equal to the name read when none is set.
    return m_store.setValue(kCatalogueName, name.trimmed());
}

bool DazzSharedPreferences::cataloguePurposeAsked() const
{
    return m_store.boolValue(kCataloguePurposeAsked).value_or(false);
}

QCoro::Task<> DazzSharedPreferences::setCataloguePurposeAsked()
{
    return m_store.setValue(kCataloguePurposeAsked, true);
}

// The result is an object in every case, so callers can look up keys without checking its type.
// Missing text, text over 1 MiB, invalid JSON and JSON of another type, such as an array, all give
// an empty object.
Json DazzSharedPreferences::catalogueSetupOf(const QString &source) const
{
    const auto text = m_store.stringValue(kCatalogueSetupPrefix + source);
    if (!text)
        return Json::object();
    // The size limit counts UTF-8 bytes, not QString characters, so the text is converted before
    // it is measured and parsed.
    const QByteArray utf8 = text->toUtf8();
    Json json = parseBoundedJsonOrDiscarded(utf8, kSmallJsonBytes, "a catalogue setup");
    if (!json.is_object())
        return Json::object();
    return json;
}

QCoro::Task<> DazzSharedPreferences::setCatalogueSetupOf(const QString &source, const Json &setup)
{
    // dump() throws if a string in `setup` is not valid UTF-8. As this is not a coroutine, the
    // exception leaves the call itself, not the returned task.
    return m_store.setValue(kCatalogueSetupPrefix + source, QString::fromStdString(setup.dump()));
}

// Looks for the strongest trace first: a stored account type is returned as it is, and a leftover
// migration key only proves that there was some account, so the type is "unknown". After
// clearAccountScopedPrefs() for the sole account both traces are gone and the answer is nullopt.
std::optional<QString> DazzSharedPreferences::lostSessionAccountType() const
{
    if (auto type = signedInAccountType())
        return type;
    // The uid that ends the key is not known here, so the keys are searched by prefix instead of
    // looking one up.
    const QStringList keys = m_store.keys();
    const bool traceLeft = std::any_of(keys.begin(), keys.end(), [](const QString &key) {
        return key.startsWith(kMigrationModePrefix);
    });
    if (traceLeft)
        return kUnknownAccountType;
    return std::nullopt;
}

// Text that is missing, too large or not a JSON array gives an empty list. A single element that
// fromJson() rejects is skipped and the others are kept, in their stored order.
QList<KnownAccount> DazzSharedPreferences::knownAccounts() const
{
    const auto text = m_store.stringValue(kKnownAccounts);
    if (!text)
        return {};
    const QByteArray utf8 = text->toUtf8();
    const Json json = parseBoundedJsonOrDiscarded(utf8, kSmallJsonBytes, "the known accounts");
    if (!json.is_array())
        return {};
    QList<KnownAccount> accounts;
    for (const auto &element : json) {
        if (auto account = KnownAccount::fromJson(element))
            accounts.append(std::move(*account));
    }
    return accounts;
}

QCoro::Task<> DazzSharedPreferences::storeKnownAccounts(const QList<KnownAccount> &accounts)
{
    Json list = Json::array();
    for (const auto &account : accounts)
        list.push_back(account.toJson());
    return m_store.setValue(kKnownAccounts, QString::fromStdString(list.dump()));
}

// Adds the account or renews its entry. A known uid keeps its firstSeen but takes the new type and
// lastSeen; a new one gets the current time for both.
QCoro::Task<> DazzSharedPreferences::rememberAccount(QString type, QString uid)
{
    const Instant now = m_clock.now();
    QList<KnownAccount> accounts = knownAccounts();
    Instant firstSeen = now;
    const auto existing =
        std::find_if(accounts.begin(), accounts.end(), [&](const auto &a) { return a.uid == uid; });
    if (existing != accounts.end()) {
        // Copied out before erase(), which invalidates the iterator.
        firstSeen = existing->firstSeen;
        accounts.erase(existing);
    }
    accounts.append(KnownAccount{uid, type, firstSeen, now, kRegisteredSource});
    // Latest first: with B seen at 5 and A at 3, remembering A at 9 gives A, B. Entries with equal
    // times keep their order.
    std::stable_sort(accounts.begin(), accounts.end(), [](const auto &a, const auto &b) {
        return a.lastSeen > b.lastSeen;
    });
    // Runs after the sort, so the entries cut from the end are those with the oldest lastSeen.
    if (accounts.size() > kMaxKnownAccounts)
        accounts.resize(kMaxKnownAccounts);
    co_await storeKnownAccounts(accounts);
}

// `uid` is a copy because it is still compared after many suspensions. The keys are collected
// before the first removal, since the shared timer's owner must be read while it is still stored.
// That makes 14 keys, or 21 when the account also owns the shared timer.
QCoro::Task<> DazzSharedPreferences::clearAccountScopedPrefs(QString uid)
{
    QStringList keys;
    for (const QString &key : kRunningTimerKeys)
        keys << userKey(key, uid);
    // the device-wide timer of earlier versions goes only with its owner
    if (m_store.stringValue(kRunningTimerUserId) == uid)
        keys << kRunningTimerKeys << kRunningTimerUserId;
    // The account-scoped keys carry no uid, so they go whichever account is named. The two
    // prefixed keys are this account's alone; + binds tighter than <<, so each is joined with the
    // uid before it is appended.
    keys << kAccountScopedKeys << kMigrationModePrefix + uid << kDesktopAccessAllowedPrefix + uid;
    for (const QString &key : keys)
        co_await m_store.remove(key);

    // Read only after the awaited removals, so an account remembered in the meantime is in the
    // list and is not overwritten by an older copy.
    QList<KnownAccount> accounts = knownAccounts();
    const auto before = accounts.size();
    accounts.removeIf([&](const KnownAccount &account) { return account.uid == uid; });
    // A list that did not contain the account is not written again.
    if (accounts.size() < before)
        co_await storeKnownAccounts(accounts);

    // A pending recovery of another account stays.
    if (recoveryPendingUid() == uid)
        co_await m_store.remove(kRecoveryPendingUid);
}

bool DazzSharedPreferences::desktopAccessAllowedForUser(const QString &uid) const
{
    // Access is denied unless it was stored as allowed, so it is denied again once
    // clearAccountScopedPrefs() has removed the key.
    return m_store.boolValue(kDesktopAccessAllowedPrefix + uid).value_or(false);
}

QCoro::Task<> DazzSharedPreferences::setDesktopAccessAllowedForUser(const QString &uid,
                                                                    bool allowed)
{
    return m_store.setValue(kDesktopAccessAllowedPrefix + uid, allowed);
}

// With "1.9.0 required" stored, version "1.9.0" gives "required" and "2.0.0" gives nullopt, so an
// urgency saved for one version is not applied to another.
std::optional<QString>
DazzSharedPreferences::desktopUpdateUrgencyForVersion(const QString &version) const
{
    const auto stored = m_store.stringValue(kDesktopUpdateUrgency);
    if (!stored)
        return std::nullopt;
    // empty parts count: "1.9.0  required" is not a version and an urgency
    const QStringList parts = stored->split(u' ');
    if (parts.size() != 2 || parts.front() != version)
        return std::nullopt;
    return parts.back();
}

// Neither part may contain a space: the reader accepts exactly two parts and would treat the value
// as absent.
QCoro::Task<> DazzSharedPreferences::setDesktopUpdateUrgencyForVersion(const QString &version,
                                                                       const QString &urgency)
{
    return m_store.setValue(kDesktopUpdateUrgency, version + u' ' + urgency);
}

bool DazzSharedPreferences::sparesReviewKept(const QString &projectId,
                                             const QString &drillTypeName) const
{
    return m_store.stringListValue(kSparesReviewKept)
        .value_or(QStringList())
        .contains(sparesEntry(projectId, drillTypeName));
}

QCoro::Task<> DazzSharedPreferences::markSparesReviewKept(const QString &projectId,
                                                          const QString &drillTypeName)
{
    // The whole list is read, extended and written back as one value. A pair marked twice is
    // stored twice, which makes no difference to the lookup in sparesReviewKept().
    QStringList kept = m_store.stringListValue(kSparesReviewKept).value_or(QStringList());
    kept.append(sparesEntry(projectId, drillTypeName));
    return m_store.setValue(kSparesReviewKept, kept);
}

} // namespace dazz
