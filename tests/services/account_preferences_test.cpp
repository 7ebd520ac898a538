/*
 * Runs AccountPreferences against a test database, a fake clock and in-memory device preferences,
 * and checks which currency becomes the account's default. A fixture test puts rows or a device
 * choice in place, calls start() to build the account and completeSync() to stand for a finished
 * sync, then compares the configuration row, the device preference and what listeners received.
 * The order of those two calls matters: syncing first lets start() settle the row at once, while
 * starting first shows that nothing is written until a sync arrives. The last test calls the
 * static currencyOfRow() without a database.
 */
#include "services/account_preferences.h"

#include <gmock/gmock.h>

#include "fake_clock.h"
#include "hostile_json.h"
#include "in_memory_preferences.h"
#include "log_capture.h"
#include "repo_test_database.h"
#include "run_task.h"
#include "sync/sync_database.h"
#include "sync_test_support.h"
#include "utils/dazz_shared_preferences.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class AccountPreferencesTest : public RepoTestDatabase
{
protected:
    void SetUp() override
    {
        RepoTestDatabase::SetUp();
        runTask(m_preferences.initialize());
    }

    void TearDown() override
    {
        // The account was built on m_db and m_preferences, so it goes while both still exist,
        // before the base's own TearDown().
        m_account.reset();
        settle();
        RepoTestDatabase::TearDown();
    }

    void start(std::optional<QString> region)
    {
        // make_unique builds the new account before the assignment destroys an old one, so a test
        // that starts twice resets m_account first; otherwise two would be alive together.
        m_account = std::make_unique<AccountPreferences>(
            m_db, m_preferences, u"abc"_s, m_clock, [region] { return region; });
        m_account->initialize();
        settle();
    }

    // What the sync client does when its uploads went up and a download completes.
    void completeSync()
    {
        // Completing a batch makes way for the next one, of up to 100 entries, until none is left.
        while (auto batch = runTask(m_db->nextCrudBatch(100)))
            runTask(m_db->completeBatch(std::move(*batch)));
        // The mark is taken once the uploads are gone, so it describes the drained queue. The
        // checkpoint rises with each call: 1, then 2.
        const auto mark = runTask(m_db->queueMark());
        runTask(m_db->applyDownload({}, ++m_checkpoint, mark));
        settle();
    }

    // A missing row and a row whose data is NULL both come back as std::nullopt.
    std::optional<QString> storedRow()
    {
        const auto row = runTask(
            m_db->getOptional(u"SELECT data FROM configuration WHERE id = 'abc:preferences'"_s));
        return row ? row->value(u"data"_s).text() : std::nullopt;
    }

    // Members are built in this order and destroyed in reverse: the store must exist before
    // m_preferences takes it.
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    std::unique_ptr<AccountPreferences> m_account;
    std::int64_t m_checkpoint = 0;
};

TEST_F(AccountPreferencesTest, FirstRowWaitsForAFreshSyncAndUsesTheRegion)
{
    const struct
    {
        const char *name;
        std::optional<QString> region;
        QString expected;
    } cases[] = {{"region DE", u"DE"_s, u"EUR"_s},
                 {"unknown region", u"ZZ"_s, u"USD"_s},
                 {"no region", std::nullopt, u"USD"_s}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"DELETE FROM configuration"_s);
        m_clock.advance(2min); // the previous case's sync is no longer fresh
        start(c.region);
        EXPECT_EQ(storedRow(), std::nullopt) << "written before a sync";
        completeSync();
        EXPECT_EQ(storedRow(), u"{\"currency\":\"%1\"}"_s.arg(c.expected));
        EXPECT_EQ(m_account->defaultCurrency().code(), c.expected);
        EXPECT_EQ(m_preferences.selectedCurrency(), c.expected);
        m_account.reset();
        settle();
        // Leaves no device choice behind. The next test shows that one wins over the region, so
        // EUR from the DE case must not reach the ZZ case.
        m_store.seed(u"selected_currency"_s, u"USD"_s);
        runTask(m_store.remove(u"selected_currency"_s));
    }
}

// DE alone would give EUR. A stored GBP beats it, and so does a kit already in the table, which
// gives USD.
TEST_F(AccountPreferencesTest, DeviceChoiceOrExistingKitsWinOverTheRegion)
{
    m_store.seed(u"selected_currency"_s, u"GBP"_s);
    completeSync();
    start(u"DE"_s);
    EXPECT_EQ(storedRow(), u"{\"currency\":\"GBP\"}"_s);

    m_account.reset();
    // Without the row from the first half gone, the second start() would find it and make no
    // choice of its own.
    exec(u"DELETE FROM configuration"_s);
    runTask(m_store.remove(u"selected_currency"_s));
    exec(u"INSERT INTO projects (id, isWishList, drillType, fullOrPartialDrillType, status) "
         u"VALUES ('k', 0, 'Square', 'Full', 'started')"_s);
    completeSync();
    start(u"DE"_s);
    EXPECT_EQ(storedRow(), u"{\"currency\":\"USD\"}"_s);
}

// The CHF row survives a start in DE. Of the four updates the first JPY is the one that counts:
// the repeat changes nothing, and lower-case usd and broken JSON leave JPY in force.
TEST_F(AccountPreferencesTest, ExistingRowIsKeptAndSyncedValueUpdatesTheStreamOnce)
{
    exec(u"INSERT INTO configuration (id, docType, data) VALUES ('abc:preferences', "
         u"'preferences', '{\"currency\":\"CHF\"}')"_s);
    completeSync();
    start(u"DE"_s);
    QStringList seen;
    const auto subscription = m_account->listenDefaultCurrency(
        [&](const Currency &currency) { seen.append(currency.code()); });
    int notified = 0;
    QObject::connect(m_account.get(), &AccountPreferences::changed, [&] { ++notified; });
    EXPECT_EQ(storedRow(), u"{\"currency\":\"CHF\"}"_s);

    // another device's change arriving by sync, twice the same, then unreadable ones
    for (const char *data :
         {R"({"currency":"JPY"})", R"({"currency":"JPY"})", R"({"currency":"usd"})", "not json"}) {
        exec(u"UPDATE configuration SET data = '%1' WHERE id = 'abc:preferences'"_s.arg(
            QString::fromLatin1(data)));
        // Settling inside the loop lets each value be taken in before the next one overwrites it.
        settle();
    }
    EXPECT_THAT(seen, ElementsAre(u"CHF"_s, u"JPY"_s));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(m_preferences.selectedCurrency(), u"JPY"_s);
}

// The listener first gets the current EUR, then SEK once.
TEST_F(AccountPreferencesTest, SettingTheSameCurrencyTwiceEmitsOnce)
{
    completeSync();
    start(u"DE"_s);
    QStringList seen;
    const auto subscription = m_account->listenDefaultCurrency(
        [&](const Currency &currency) { seen.append(currency.code()); });
    runTask(m_account->setDefaultCurrency(Currency::fromCode(u"SEK"_s)));
    runTask(m_account->setDefaultCurrency(Currency::fromCode(u"SEK"_s)));
    settle();
    EXPECT_THAT(seen, ElementsAre(u"EUR"_s, u"SEK"_s));
}

// Of the three kits just 'priced' follows the default: it has a cost and no currency. Changing EUR
// to USD writes EUR on it, so its 10 keeps its meaning; 'free' stays NULL and 'own' stays GBP.
TEST_F(AccountPreferencesTest, PinningKeepsTheOldCurrencyOnKitsWithAmounts)
{
    exec(u"INSERT INTO projects (id, isWishList, drillType, fullOrPartialDrillType, status, cost, "
         u"currency) VALUES ('priced', 0, 'Square', 'Full', 'started', 10, NULL), "
         u"('free', 0, 'Square', 'Full', 'started', NULL, NULL), "
         u"('own', 0, 'Square', 'Full', 'started', 5, 'GBP')"_s);
    completeSync();
    start(u"DE"_s);
    EXPECT_EQ(runTask(m_account->countKitsFollowingDefault()), 1);
    runTask(
        m_account->setDefaultCurrency(Currency::fromCode(u"USD"_s), Currency::fromCode(u"EUR"_s)));
    const auto rows = runTask(m_db->getAll(u"SELECT id, currency FROM projects ORDER BY id"_s));
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].value(u"currency"_s).text(), std::nullopt); // free
    EXPECT_EQ(rows[1].value(u"currency"_s).text(), u"GBP"_s);     // own
    EXPECT_EQ(rows[2].value(u"currency"_s).text(), u"EUR"_s);     // priced
    EXPECT_EQ(storedRow(), u"{\"currency\":\"USD\"}"_s);
    EXPECT_EQ(m_preferences.selectedCurrency(), u"USD"_s);
    EXPECT_EQ(runTask(m_account->countKitsFollowingDefault()), 0);
}

// The account is still waiting for its first sync when it is disposed, and a second dispose() must
// do no harm.
TEST_F(AccountPreferencesTest, DisposedBeforeTheSyncWritesAndLogsNothing)
{
    LogCapture logs;
    start(u"DE"_s);
    m_account->dispose();
    m_account->dispose();
    completeSync();
    EXPECT_EQ(storedRow(), std::nullopt);
    EXPECT_THAT(logs.errors(), IsEmpty());
}

// The code's form decides, not whether such a currency exists: XYZ passes and usd does not.
TEST(AccountPreferencesRowTest, CurrencyOfRow)
{
    const struct
    {
        std::optional<QString> data;
        std::optional<QString> expected;
    } cases[] = {
        {u"{\"currency\":\"EUR\"}"_s, u"EUR"_s},
        {u"{\"currency\":\"XYZ\"}"_s, u"XYZ"_s},
        {u"{\"currency\":\"usd\"}"_s, std::nullopt},
        {u"{\"currency\":5}"_s, std::nullopt},
        {u"[\"EUR\"]"_s, std::nullopt},
        {u"not json"_s, std::nullopt},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.data.value_or(u"<null>"_s).toStdString());
        const auto currency = AccountPreferences::currencyOfRow(c.data);
        EXPECT_EQ(currency ? std::optional(currency->code()) : std::nullopt, c.expected);
    }
    // a synced row is outside input: one like this once stopped the app on every start
    for (const auto &hostile : test::hostileJsonCases()) {
        SCOPED_TRACE(hostile.name);
        EXPECT_FALSE(AccountPreferences::currencyOfRow(QString::fromUtf8(hostile.bytes)));
    }
}

} // namespace
