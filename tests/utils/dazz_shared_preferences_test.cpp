/*
 * Exercises the preferences wrapper over an in-memory store and a fake clock. Tests seed raw
 * values under literal keys and read them through getters, or call setters and look into the
 * store, so key names and stored types are pinned along with the behaviour. The store also logs
 * which keys were written or removed, and the clearing tests rely on that log; seeding leaves it
 * alone. KnownAccount's JSON form and coroutines waiting for initialization are checked apart from
 * the shared fixture.
 */
#include "utils/dazz_shared_preferences.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "log_capture.h"
#include "run_task.h"
#include "utils/error.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

namespace {

class DazzSharedPreferencesTest : public testing::Test
{
protected:
    // initialize() runs here on a still empty store, and tests seed afterwards. That works because
    // the getters look into the store when called, so a seeded value shows without a second
    // initialize().
    DazzSharedPreferencesTest() { test::runTask(m_preferences.initialize()); }

    QStringList knownUids() const
    {
        QStringList uids;
        for (const auto &account : m_preferences.knownAccounts())
            uids.append(account.uid);
        return uids;
    }

    test::FakeClock m_clock;
    test::InMemoryPreferences m_store;
    // Declared last because it is built from the store and the clock: members are constructed in
    // declaration order and destroyed in reverse, so both exist for its whole life.
    DazzSharedPreferences m_preferences{m_store, m_clock};
};

TEST_F(DazzSharedPreferencesTest, EmptyStoreGivesTheDefaults)
{
    EXPECT_EQ(m_preferences.themeMode(), u"system"_s);
    EXPECT_EQ(m_preferences.selectedCurrency(), u"USD"_s);
    EXPECT_FALSE(m_preferences.hasSelectedCurrency());
    EXPECT_EQ(m_preferences.catalogueName(), u""_s);
    EXPECT_FALSE(m_preferences.statsMoneyHidden());
    EXPECT_FALSE(m_preferences.isGridViewEnabledForTabProjects());
    EXPECT_FALSE(m_preferences.isGridViewEnabledForWishList());
    EXPECT_FALSE(m_preferences.cataloguePurposeAsked());
    EXPECT_FALSE(m_preferences.desktopAccessAllowedForUser(u"abc"_s));
    EXPECT_THAT(m_preferences.knownAccounts(), IsEmpty());
    EXPECT_EQ(m_preferences.lostSessionAccountType(), std::nullopt);
    EXPECT_EQ(m_preferences.selectedLanguage(), std::nullopt);
    EXPECT_EQ(m_preferences.firstLaunchTimestamp(), std::nullopt);
    EXPECT_EQ(m_preferences.runningTimerStartedAt(u"abc"_s), std::nullopt);
    EXPECT_EQ(m_preferences.catalogueSetupOf(u"projects"_s), Json::object());
}

TEST_F(DazzSharedPreferencesTest, TextSettersStoreUnderTheirKeysAndNoValueRemoves)
{
    using Getter = std::optional<QString> (DazzSharedPreferences::*)() const;
    using Setter = QCoro::Task<> (DazzSharedPreferences::*)(std::optional<QString>);

    // A row ties a storage key to its getter and setter. The loop checks the store under the
    // literal key as well as the getter, so a setter and getter that agree on a wrong key still
    // fail.
    const struct
    {
        QString key;
        Getter get;
        Setter set;
    } cases[] = {
        {u"selected_language"_s,
         &DazzSharedPreferences::selectedLanguage,
         &DazzSharedPreferences::setSelectedLanguage},
        {u"signed_in_email"_s,
         &DazzSharedPreferences::signedInEmail,
         &DazzSharedPreferences::setSignedInEmail},
        {u"signed_in_account_type"_s,
         &DazzSharedPreferences::signedInAccountType,
         &DazzSharedPreferences::setSignedInAccountType},
        {u"projects_sort_type"_s,
         &DazzSharedPreferences::projectsSortType,
         &DazzSharedPreferences::setProjectsSortType},
        {u"colors_tab_drill_type"_s,
         &DazzSharedPreferences::colorsTabDrillType,
         &DazzSharedPreferences::setColorsTabDrillType},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        test::runTask((m_preferences.*c.set)(u"value"_s));
        EXPECT_EQ(m_store.value(c.key), PreferenceValue(u"value"_s));
        EXPECT_EQ((m_preferences.*c.get)(), u"value"_s);
        // Passing no value deletes the key instead of storing an empty string, so absent stays
        // distinct from empty.
        test::runTask((m_preferences.*c.set)(std::nullopt));
        EXPECT_FALSE(m_store.contains(c.key));
        EXPECT_EQ((m_preferences.*c.get)(), std::nullopt);
    }
}

TEST_F(DazzSharedPreferencesTest, IntegerSettersStoreMillisAndNoValueRemoves)
{
    using Getter = std::optional<qint64> (DazzSharedPreferences::*)() const;
    using Setter = QCoro::Task<> (DazzSharedPreferences::*)(std::optional<qint64>);

    const struct
    {
        QString key;
        Getter get;
        Setter set;
    } cases[] = {
        {u"first_launch_timestamp"_s,
         &DazzSharedPreferences::firstLaunchTimestamp,
         &DazzSharedPreferences::setFirstLaunchTimestamp},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // The number needs more than 32 bits and ends in odd milliseconds, so narrowing it or
        // rounding it to seconds on the way to the store would show.
        test::runTask((m_preferences.*c.set)(1'715'000'000'123));
        EXPECT_EQ(m_store.value(c.key), PreferenceValue(qint64(1'715'000'000'123)));
        EXPECT_EQ((m_preferences.*c.get)(), 1'715'000'000'123);
        test::runTask((m_preferences.*c.set)(std::nullopt));
        EXPECT_FALSE(m_store.contains(c.key));
    }
}

TEST_F(DazzSharedPreferencesTest, BooleanAndFixedValueSettersUseTheirKeys)
{
    test::runTask(m_preferences.setGridViewEnabledForTabProjects(true));
    test::runTask(m_preferences.setGridViewEnabledForWishList(true));
    test::runTask(m_preferences.setStatsMoneyHidden(true));
    test::runTask(m_preferences.setCataloguePurposeAsked());
    test::runTask(m_preferences.setDesktopAccessAllowedForUser(u"abc"_s, true));
    test::runTask(m_preferences.setSelectedCurrency(u"EUR"_s));
    // The name is trimmed at both ends before it is stored, while the inner space stays: "  My
    // kits " becomes "My kits".
    test::runTask(m_preferences.setCatalogueName(u"  My kits "_s));
    test::runTask(m_preferences.setThemeMode(u"dark"_s));
    EXPECT_EQ(m_store.value(u"tab_projects_grid_view_enabled"_s), PreferenceValue(true));
    EXPECT_EQ(m_store.value(u"tab_wishlist_grid_view_enabled"_s), PreferenceValue(true));
    EXPECT_EQ(m_store.value(u"stats_money_hidden"_s), PreferenceValue(true));
    EXPECT_EQ(m_store.value(u"catalogue_purpose_asked"_s), PreferenceValue(true));
    EXPECT_EQ(m_store.value(u"desktop_access_allowed_abc"_s), PreferenceValue(true));
    EXPECT_EQ(m_store.value(u"selected_currency"_s), PreferenceValue(u"EUR"_s));
    EXPECT_EQ(m_store.value(u"catalogue_name"_s), PreferenceValue(u"My kits"_s));
    EXPECT_EQ(m_store.value(u"theme_mode"_s), PreferenceValue(u"dark"_s));
    EXPECT_TRUE(m_preferences.hasSelectedCurrency());
    EXPECT_TRUE(m_preferences.desktopAccessAllowedForUser(u"abc"_s));
    EXPECT_FALSE(m_preferences.desktopAccessAllowedForUser(u"other"_s));
}

TEST_F(DazzSharedPreferencesTest, SaveDefaultThemeIfUnset)
{
    // The default depends on whether first_launch_timestamp is stored. With neither key the theme
    // becomes system, with a timestamp but no theme it becomes light, and a stored theme stays as
    // it is.
    const struct
    {
        const char *name;
        std::optional<QString> theme;
        bool ranBefore;
        QString expected;
    } cases[] = {
        {"fresh installation", std::nullopt, false, u"system"_s},
        {"ran before without a theme", std::nullopt, true, u"light"_s},
        {"theme already chosen", u"dark"_s, true, u"dark"_s},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A store per case is needed, as the theme saved by one case would look like a chosen
        // theme to the next.
        test::InMemoryPreferences store;
        if (c.theme)
            store.seed(u"theme_mode"_s, *c.theme);
        if (c.ranBefore)
            store.seed(u"first_launch_timestamp"_s, qint64(1'700'000'000'000));
        DazzSharedPreferences preferences(store, m_clock);
        test::runTask(preferences.initialize());
        test::runTask(preferences.saveDefaultThemeIfUnset());
        EXPECT_EQ(store.value(u"theme_mode"_s), PreferenceValue(c.expected));
        // Seeding does not count as a write, so a theme already there must give zero writes, which
        // rules out rewriting dark with itself. The other two cases write one key.
        EXPECT_EQ(store.writtenKeys().size(), c.theme ? 0 : 1);
    }
}

TEST_F(DazzSharedPreferencesTest, WrongTypedValueReadsAsAbsentWithOneErrorLog)
{
    m_store.seed(u"theme_mode"_s, qint64(5));
    m_store.seed(u"selected_currency"_s, true);
    m_store.seed(u"stats_money_hidden"_s, u"yes"_s);
    m_store.seed(u"known_accounts"_s, QStringList{u"abc"_s});
    test::LogCapture logs;
    EXPECT_EQ(m_preferences.themeMode(), u"system"_s);
    EXPECT_EQ(m_preferences.themeMode(), u"system"_s);
    EXPECT_EQ(m_preferences.selectedCurrency(), u"USD"_s);
    EXPECT_FALSE(m_preferences.statsMoneyHidden());
    EXPECT_THAT(m_preferences.knownAccounts(), IsEmpty());
    // Five reads of four badly typed keys leave four errors: the second themeMode() call meets the
    // same value and adds none, so a getter called often does not flood the log.
    EXPECT_THAT(logs.errors(), SizeIs(4));
}

TEST_F(DazzSharedPreferencesTest, RememberAccountKeepsFirstSeenAndMovesItToTheFront)
{
    const Instant start = m_clock.now();
    // rememberAccount() takes the type before the uid, while KnownAccount starts with the uid.
    // Both are strings, so a swap would compile.
    test::runTask(m_preferences.rememberAccount(u"registered"_s, u"a"_s));
    m_clock.advance(1min);
    test::runTask(m_preferences.rememberAccount(u"registered"_s, u"b"_s));
    m_clock.advance(1min);
    test::runTask(m_preferences.rememberAccount(u"registered"_s, u"a"_s));

    const auto accounts = m_preferences.knownAccounts();
    ASSERT_THAT(accounts, SizeIs(2));
    // Account a is seen at 0 and 2 minutes, b at 1 minute. The second sighting of a reuses its
    // entry: firstSeen stays at start, lastSeen becomes start + 2min and the entry moves ahead of
    // b, so there are two entries, not three.
    EXPECT_EQ(accounts[0],
              (KnownAccount{u"a"_s, u"registered"_s, start, start + 2min, u"session"_s}));
    EXPECT_EQ(accounts[1].uid, u"b"_s);
}

TEST_F(DazzSharedPreferencesTest, RememberingAnEleventhAccountDropsTheOldest)
{
    // Eleven accounts, u0 to u10, go into a list capped at ten. The newest goes to the front, so
    // u10 leads, u1 ends up last and u0 falls off.
    for (int i = 0; i < 11; ++i) {
        test::runTask(m_preferences.rememberAccount(u"registered"_s, u"u%1"_s.arg(i)));
        m_clock.advance(1s);
    }
    const QStringList uids = knownUids();
    EXPECT_THAT(uids, SizeIs(10));
    EXPECT_EQ(uids.front(), u"u10"_s);
    EXPECT_EQ(uids.back(), u"u1"_s);
}

TEST_F(DazzSharedPreferencesTest, UnreadableKnownAccountsReadAsEmptyAndAreReplaced)
{
    for (const QString &stored : {u"not json"_s, u"{\"uid\": \"x\"}"_s, u"42"_s}) {
        SCOPED_TRACE(stored.toStdString());
        m_store.seed(u"known_accounts"_s, stored);
        EXPECT_THAT(m_preferences.knownAccounts(), IsEmpty());
        // Remembering starts a new list over the unreadable text, so a damaged value costs the old
        // entries but does not block later ones. The next pass seeds bad text over this result
        // again.
        test::runTask(m_preferences.rememberAccount(u"registered"_s, u"abc"_s));
        EXPECT_THAT(knownUids(), ElementsAre(u"abc"_s));
    }
}

TEST_F(DazzSharedPreferencesTest, KnownAccountsKeepOnlyReadableEntriesInOrder)
{
    const char *good = R"({"uid":"%1","type":"registered","first_seen":"2024-05-01T10:20:30.123Z",)"
                       R"("last_seen":"2024-05-02T08:00:00.000Z","source":"session"})";
    // Entries two to five are each broken in one respect: an empty uid, a numeric type, a date
    // that does not parse, and a bare string in place of an object. They are skipped one by one,
    // so the good entries around them survive in their order.
    const QString list = u"[%1, %2, %3, %4, %5, %6]"_s.arg(
        QString::fromLatin1(good).arg(u"one"_s),
        uR"({"uid":"","type":"registered","first_seen":"2024-05-01T10:20:30.123Z","last_seen":"2024-05-01T10:20:30.123Z","source":"session"})"_s,
        uR"({"uid":"x","type":1,"first_seen":"2024-05-01T10:20:30.123Z","last_seen":"2024-05-01T10:20:30.123Z","source":"session"})"_s,
        uR"({"uid":"y","type":"registered","first_seen":"yesterday","last_seen":"2024-05-01T10:20:30.123Z","source":"session"})"_s,
        u"\"two\""_s,
        QString::fromLatin1(good).arg(u"two"_s));
    m_store.seed(u"known_accounts"_s, list);
    EXPECT_THAT(knownUids(), ElementsAre(u"one"_s, u"two"_s));
}

TEST(KnownAccountTest, DatesAreUtcIsoTextWithMillisAndMicrosWhenSet)
{
    using namespace std::chrono;
    // 2024-05-01T10:20:30Z
    const Instant base{seconds(1'714'558'830)};

    // Three decimals are written even when they are zero, and six when microseconds go beyond
    // them: 123 ms gives .123, 123'456 microseconds give .123456 and a whole second gives .000.
    const struct
    {
        Instant at;
        const char *text;
    } cases[] = {
        {base + milliseconds(123), "2024-05-01T10:20:30.123Z"},
        {base + microseconds(123'456), "2024-05-01T10:20:30.123456Z"},
        {base, "2024-05-01T10:20:30.000Z"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const KnownAccount account{u"abc"_s, u"registered"_s, c.at, c.at, u"session"_s};
        const Json json = account.toJson();
        EXPECT_EQ(json["first_seen"], c.text);
        // Position 1 is right after the opening brace, which pins the key order uid, type,
        // first_seen. This depends on Json being ordered_json, as plain nlohmann::json sorts keys
        // by name and would put first_seen ahead of uid.
        EXPECT_EQ(json.dump().find("\"uid\":\"abc\",\"type\":\"registered\",\"first_seen\""),
                  std::size_t(1));
        EXPECT_EQ(KnownAccount::fromJson(json), account);
    }
}

TEST(KnownAccountTest, ReadsDatesWithOffsetsAndShortFractions)
{
    using namespace std::chrono;
    const Instant expected{seconds(1'714'558'830) + milliseconds(500)};
    // All three name one instant: 12:20:30.5 at +02:00 is 10:20:30.5 UTC, and so is 07:50:30.5 at
    // -0230, written without a colon. A fraction of .5 means 500 ms, not 5 ms.
    for (const char *text : {"2024-05-01T10:20:30.5Z",
                             "2024-05-01T12:20:30.500+02:00",
                             "2024-05-01T07:50:30.5-0230"}) {
        SCOPED_TRACE(text);
        const Json json{{"uid", "a"},
                        {"type", "registered"},
                        {"first_seen", text},
                        {"last_seen", text},
                        {"source", "session"}};
        const auto account = KnownAccount::fromJson(json);
        ASSERT_TRUE(account);
        EXPECT_EQ(account->firstSeen, expected);
    }
}

TEST_F(DazzSharedPreferencesTest, LostSessionAccountType)
{
    m_store.seed(u"migration_mode_abc"_s, true);
    // A leftover migration_mode_ key is enough for an answer, though without a stored account type
    // that answer is unknown. Once signed_in_account_type exists, its value wins.
    EXPECT_EQ(m_preferences.lostSessionAccountType(), u"unknown"_s);
    m_store.seed(u"signed_in_account_type"_s, u"registered"_s);
    EXPECT_EQ(m_preferences.lostSessionAccountType(), u"registered"_s);
}

TEST_F(DazzSharedPreferencesTest, UpdateUrgencyIsKeptForOneVersion)
{
    // The stored text must be a version, one space and an urgency. Another version gives nothing,
    // and neither does a lone word (even when asked for as the version), a double space or a third
    // word.
    const struct
    {
        QString stored;
        QString version;
        std::optional<QString> expected;
    } cases[] = {
        {u"1.9.0 required"_s, u"1.9.0"_s, u"required"_s},
        {u"1.9.0 required"_s, u"1.9.1"_s, std::nullopt},
        {u"required"_s, u"required"_s, std::nullopt},
        {u"1.9.0  required"_s, u"1.9.0"_s, std::nullopt},
        {u"1.9.0 required now"_s, u"1.9.0"_s, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        m_store.seed(u"desktop_update_urgency"_s, c.stored);
        EXPECT_EQ(m_preferences.desktopUpdateUrgencyForVersion(c.version), c.expected);
    }
    test::runTask(m_preferences.setDesktopUpdateUrgencyForVersion(u"1.9.1"_s, u"recommended"_s));
    EXPECT_EQ(m_store.value(u"desktop_update_urgency"_s), PreferenceValue(u"1.9.1 recommended"_s));
    EXPECT_EQ(m_preferences.desktopUpdateUrgencyForVersion(u"1.9.1"_s), u"recommended"_s);
}

TEST_F(DazzSharedPreferencesTest, ClearAccountScopedPrefsKeepsDeviceSettingsAndOtherAccounts)
{
    test::runTask(m_preferences.rememberAccount(u"registered"_s, u"other"_s));
    test::runTask(m_preferences.rememberAccount(u"registered"_s, u"gone"_s));
    // The order matters: writtenKeys() is compared with this list below, so it is the order in
    // which clearAccountScopedPrefs() removes the keys. The nudge and signed_in keys carry no uid,
    // yet they are removed along with those ending in gone.
    const QStringList removed = {
        u"running_timer_project_id_gone"_s,
        u"running_timer_started_at_gone"_s,
        u"running_timer_resumed_at_gone"_s,
        u"running_timer_paused_at_gone"_s,
        u"running_timer_worked_before_gone"_s,
        u"running_timer_session_id_gone"_s,
        u"account_nudge_last_prompt_timestamp"_s,
        u"account_nudge_dismiss_count"_s,
        u"account_nudge_milestone_5_projects"_s,
        u"account_nudge_project_count_at_dismiss"_s,
        u"signed_in_account_type"_s,
        u"signed_in_email"_s,
        u"migration_mode_gone"_s,
        u"desktop_access_allowed_gone"_s,
    };
    for (const QString &key : removed)
        m_store.seed(key, u"x"_s);
    const QStringList kept = {u"selected_currency"_s,
                              u"theme_mode"_s,
                              u"selected_language"_s,
                              u"desktop_access_allowed_other"_s,
                              u"first_launch_timestamp"_s,
                              u"spares_review_kept"_s,
                              u"running_timer_project_id_other"_s,
                              u"running_timer_started_at_other"_s,
                              u"running_timer_project_id"_s,
                              u"running_timer_user_id"_s};
    for (const QString &key : kept)
        m_store.seed(key, u"x"_s);
    // the device-wide timer of an earlier version belongs to "other"
    m_store.seed(u"running_timer_user_id"_s, u"other"_s);
    m_store.seed(u"recovery_pending_uid"_s, u"gone"_s);
    // The rememberAccount() calls above wrote known_accounts, which would otherwise stand at the
    // head of the log and break the exact comparison.
    m_store.clearWrittenKeys();

    test::runTask(m_preferences.clearAccountScopedPrefs(u"gone"_s));

    // Removals are logged like writes. After the plain keys, the account list is rewritten without
    // gone, and recovery_pending_uid is removed because it names the cleared account.
    const QStringList written =
        removed + QStringList{u"known_accounts"_s, u"recovery_pending_uid"_s};
    EXPECT_EQ(m_store.writtenKeys(), written);
    for (const QString &key : kept)
        EXPECT_TRUE(m_store.contains(key)) << key.toStdString();
    EXPECT_THAT(knownUids(), ElementsAre(u"other"_s));
    EXPECT_FALSE(m_store.contains(u"recovery_pending_uid"_s));
}

TEST_F(DazzSharedPreferencesTest, TimerKeysAreKeptPerUser)
{
    test::runTask(m_preferences.setRunningTimerProjectId(u"a"_s, u"kit"_s));
    test::runTask(m_preferences.setRunningTimerStartedAt(u"a"_s, 1'715'000'000'123));
    EXPECT_EQ(m_store.value(u"running_timer_project_id_a"_s), PreferenceValue(u"kit"_s));
    EXPECT_EQ(m_preferences.runningTimerStartedAt(u"a"_s), 1'715'000'000'123);
    EXPECT_EQ(m_preferences.runningTimerProjectId(u"b"_s), std::nullopt);

    test::runTask(m_preferences.setRunningTimerProjectId(u"a"_s, std::nullopt));
    EXPECT_FALSE(m_store.contains(u"running_timer_project_id_a"_s));
}

TEST_F(DazzSharedPreferencesTest, SharedTimerMovesToItsOwnerOnly)
{
    // Seeds the timer kept under keys without a uid, with running_timer_user_id naming its owner.
    // Resumed and paused times are left out, so adopting it also has to cope with missing parts.
    const auto seedShared = [this](const QString &owner) {
        m_store.seed(u"running_timer_user_id"_s, owner);
        m_store.seed(u"running_timer_project_id"_s, u"kit"_s);
        m_store.seed(u"running_timer_started_at"_s, qint64(1000));
        m_store.seed(u"running_timer_worked_before"_s, qint64(60'000));
        m_store.seed(u"running_timer_session_id"_s, u"abcdeFGHIJ"_s);
    };
    seedShared(u"a"_s);

    // b is not the owner, so the call must leave the shared timer in place for a.
    test::runTask(m_preferences.adoptSharedRunningTimer(u"b"_s));
    EXPECT_EQ(m_preferences.runningTimerProjectId(u"b"_s), std::nullopt);
    EXPECT_TRUE(m_store.contains(u"running_timer_project_id"_s));

    test::runTask(m_preferences.adoptSharedRunningTimer(u"a"_s));
    EXPECT_EQ(m_preferences.runningTimerProjectId(u"a"_s), u"kit"_s);
    EXPECT_EQ(m_preferences.runningTimerStartedAt(u"a"_s), 1000);
    EXPECT_EQ(m_preferences.runningTimerWorkedBeforeMillis(u"a"_s), 60'000);
    EXPECT_EQ(m_preferences.runningTimerSessionId(u"a"_s), u"abcdeFGHIJ"_s);
    // A part missing from the shared timer stays missing for its new owner instead of turning into
    // 0.
    EXPECT_EQ(m_preferences.runningTimerResumedAt(u"a"_s), std::nullopt);
    for (const char *key : {"running_timer_user_id",
                            "running_timer_project_id",
                            "running_timer_started_at",
                            "running_timer_session_id"})
        EXPECT_FALSE(m_store.contains(QString::fromLatin1(key))) << key;

    // an owner with a timer of its own keeps it; the shared one is dropped
    seedShared(u"a"_s);
    // A start of 5000 differs from the 1000 that a already holds, so the check below can tell a
    // kept timer from an overwritten one.
    m_store.seed(u"running_timer_started_at"_s, qint64(5000));
    test::runTask(m_preferences.adoptSharedRunningTimer(u"a"_s));
    EXPECT_EQ(m_preferences.runningTimerStartedAt(u"a"_s), 1000);
    EXPECT_FALSE(m_store.contains(u"running_timer_project_id"_s));
}

TEST_F(DazzSharedPreferencesTest, ClearAccountScopedPrefsLeavesOthersEntriesUnwritten)
{
    test::runTask(m_preferences.rememberAccount(u"registered"_s, u"other"_s));
    m_store.seed(u"recovery_pending_uid"_s, u"other"_s);
    m_store.clearWrittenKeys();
    // stranger is neither in the account list nor the pending recovery uid, so both entries must
    // go unwritten; even rewriting them unchanged would fail here.
    test::runTask(m_preferences.clearAccountScopedPrefs(u"stranger"_s));
    EXPECT_FALSE(m_store.writtenKeys().contains(u"known_accounts"_s));
    EXPECT_FALSE(m_store.writtenKeys().contains(u"recovery_pending_uid"_s));
    EXPECT_EQ(m_preferences.recoveryPendingUid(), u"other"_s);
}

TEST_F(DazzSharedPreferencesTest, ClearAccountScopedPrefsStopsAtAFailedRemoval)
{
    m_store.seed(u"signed_in_email"_s, u"x"_s);
    m_store.setFailWrites(true);
    EXPECT_THROW(test::runTask(m_preferences.clearAccountScopedPrefs(u"abc"_s)), Error);
    // The first key in the removal order is logged although its removal failed and nothing was
    // stored under it. No other key follows, so the error ends the run at once and
    // signed_in_email, later in the order, is still there.
    EXPECT_THAT(m_store.writtenKeys(), ElementsAre(u"running_timer_project_id_abc"_s));
    EXPECT_TRUE(m_store.contains(u"signed_in_email"_s));
}

TEST_F(DazzSharedPreferencesTest, SparesReviewEntriesAreAppended)
{
    EXPECT_FALSE(m_preferences.sparesReviewKept(u"kit1"_s, u"Round"_s));
    test::runTask(m_preferences.markSparesReviewKept(u"kit1"_s, u"Round"_s));
    EXPECT_TRUE(m_preferences.sparesReviewKept(u"kit1"_s, u"Round"_s));
    EXPECT_FALSE(m_preferences.sparesReviewKept(u"kit1"_s, u"Square"_s));
    test::runTask(m_preferences.markSparesReviewKept(u"kit1"_s, u"Round"_s));
    // An entry is the two arguments joined by a space. Marking appends without looking for an
    // existing entry, so marking the same pair twice stores it twice.
    EXPECT_EQ(m_store.value(u"spares_review_kept"_s),
              PreferenceValue(QStringList{u"kit1 Round"_s, u"kit1 Round"_s}));
}

TEST_F(DazzSharedPreferencesTest, CatalogueSetupReadsOnlyObjects)
{
    const Json setup = {{"format", "pictures"}, {"boxes", {{"artist", true}}}, {"note", "hi"}};
    test::runTask(m_preferences.setCatalogueSetupOf(u"wishlist"_s, setup));
    EXPECT_EQ(m_preferences.catalogueSetupOf(u"wishlist"_s), setup);
    EXPECT_EQ(m_store.value(u"catalogue_setup_wishlist"_s),
              PreferenceValue(QString::fromStdString(setup.dump())));
    // The last two are valid JSON but not objects. The getter answers an empty object for all
    // three, so callers can look up keys without checking the kind first.
    for (const QString &stored : {u"not json"_s, u"[1]"_s, u"\"text\""_s}) {
        SCOPED_TRACE(stored.toStdString());
        m_store.seed(u"catalogue_setup_projects"_s, stored);
        EXPECT_EQ(m_preferences.catalogueSetupOf(u"projects"_s), Json::object());
    }
}

TEST(DazzSharedPreferencesInitTest, WaitersResumeWhenInitialized)
{
    test::FakeClock clock;
    test::InMemoryPreferences store;
    store.seed(u"selected_language"_s, u"de"_s);
    DazzSharedPreferences preferences(store, clock);
    std::optional<QString> seen;
    // The lambda takes pointers and captures nothing: the lambda object is gone after this
    // statement while the coroutine lives on, so captures would dangle, whereas parameters are
    // copied into the coroutine frame.
    auto waiter = [](DazzSharedPreferences *prefs, std::optional<QString> *out) -> QCoro::Task<> {
        co_await prefs->waitUntilInitialized();
        *out = prefs->selectedLanguage().value_or(u"none"_s);
    }(&preferences, &seen);
    // The task started at the call and is now suspended in waitUntilInitialized(), so seen is
    // still empty.
    EXPECT_FALSE(preferences.isInitialized());
    EXPECT_EQ(seen, std::nullopt);
    EXPECT_TRUE(test::runTask(preferences.initialize()));
    // The waiter has been resumed by the time runTask() returns, with no further event processing
    // here.
    EXPECT_EQ(seen, u"de"_s);
    EXPECT_EQ(store.loadCount(), 1);
    test::runTask(std::move(waiter));
    // a late waiter does not wait at all
    test::runTask(preferences.waitUntilInitialized());
}

} // namespace
