/*
 * Drives a change of the default currency from the request, through the question about older kits,
 * to what ends up in the database, the preferences and the analytics events. start() launches the
 * task and returns once it has a result or shows the dialog; a test then clicks a button and calls
 * finish() to run the task to its end. The result lands in m_result, which also serves as the sign
 * that the task is over. The cases of a looped test share one window, account and database, so
 * each pass first clears the kits and events.
 */
#include "desktop/settings/change_default_currency.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QPushButton>

#include "desktop/settings/older_kits_dialog.h"
#include "overlays/overlay_route.h"
#include "settings_test_support.h"

using namespace dazz;
using namespace dazz::test;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class ChangeDefaultCurrencyTest : public SettingsTestBase
{
protected:
    void SetUp() override
    {
        SettingsTestBase::SetUp();
        m_page = new QWidget;
        m_layout->addWidget(m_page);
        showWindow();
        // Cleared last, so that events recorded while setting up do not count in the tests.
        m_events.events.clear();
    }

    // Starts the change to `code`; runs until it ends or asks about the older kits.
    void start(const QString &code)
    {
        // Must come before the launch: a result left from an earlier run would end the wait below
        // at once.
        m_result.reset();
        // The task is kept in a member because it writes to m_result after start() has returned,
        // when the dialog is answered.
        m_task.emplace(captureResult(
            changeDefaultCurrency(m_page, m_account.get(), Currency::fromCode(code), m_analytics),
            &m_result));
        pumpUntil([this] { return m_result.has_value() || dialog() != nullptr; });
        settle();
    }

    // Looked up anew each time and null when no dialog is open, so no pointer to a closed dialog
    // is kept.
    OlderKitsDialog *dialog() const { return m_window->findChild<OlderKitsDialog *>(); }

    // If a dialog is open, click one of its buttons first, because the result comes only after the
    // answer.
    void finish()
    {
        pumpUntil([this] { return m_result.has_value(); });
        settle();
    }

    QWidget *m_page = nullptr;
    std::optional<bool> m_result;
    std::optional<QCoro::Task<>> m_task;
};

// Neither kit depends on the default, so there is nothing to ask and the event reports a count of
// 0. In the kit lists, "a=" stands for a kit with no currency stored.
TEST_F(ChangeDefaultCurrencyTest, WithoutFollowingKitsWritesAtOnce)
{
    addKit(u"a"_s, false);          // no price: follows nothing
    addKit(u"b"_s, true, u"GBP"_s); // its own currency
    start(u"EUR"_s);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(m_result, true);
    EXPECT_EQ(storedDefault(), u"{\"currency\":\"EUR\"}"_s);
    EXPECT_EQ(m_account->defaultCurrency().code(), u"EUR"_s);
    EXPECT_EQ(m_preferences.selectedCurrency(), u"EUR"_s);
    EXPECT_THAT(kitCurrencies(), ElementsAre(u"a="_s, u"b=GBP"_s));
    EXPECT_THAT(m_events.named(u"currency_changed"_s),
                ElementsAre(u"currency_changed currency=EUR from=USD older_kits=none count=0"_s));
}

// Three priced kits have no currency of their own. Keeping writes the old USD to them, following
// leaves them empty under the new EUR default, and cancelling writes nothing. The kits "own" and
// "plain" stay as they are in all three cases.
TEST_F(ChangeDefaultCurrencyTest, OlderKitsChoiceDecidesWhatTheirRowsGet)
{
    const struct
    {
        const char *name;
        QString button;
        std::optional<bool> result;
        QStringList kits;
        QString stored;
        QStringList events;
    } cases[] = {
        {"keep",
         u"keepButton"_s,
         true,
         {u"k1=USD"_s, u"k2=USD"_s, u"k3=USD"_s, u"own=CHF"_s, u"plain="_s},
         u"{\"currency\":\"EUR\"}"_s,
         {u"currency_changed currency=EUR from=USD older_kits=kept count=3"_s}},
        {"follow",
         u"followButton"_s,
         true,
         {u"k1="_s, u"k2="_s, u"k3="_s, u"own=CHF"_s, u"plain="_s},
         u"{\"currency\":\"EUR\"}"_s,
         {u"currency_changed currency=EUR from=USD older_kits=followed count=3"_s}},
        {"cancel",
         u"cancelButton"_s,
         false,
         {u"k1="_s, u"k2="_s, u"k3="_s, u"own=CHF"_s, u"plain="_s},
         u"{\"currency\":\"USD\"}"_s,
         {}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"DELETE FROM projects"_s);
        // The first two cases leave EUR as the default, so it is set back here. The events are
        // cleared only after that, so that this reset cannot show up among those compared.
        runTask(m_account->setDefaultCurrency(Currency::fromCode(u"USD"_s)));
        settle();
        m_events.events.clear();
        for (const QString &id : {u"k1"_s, u"k2"_s, u"k3"_s})
            addKit(id, true);
        addKit(u"own"_s, true, u"CHF"_s);
        addKit(u"plain"_s, false);

        start(u"EUR"_s);
        OlderKitsDialog *shown = dialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(OverlayRoute::of(shown)->name(), u"Older Kits Dialog"_s);
        EXPECT_EQ(child<QLabel>(*shown, u"olderKitsTitle"_s)->text(),
                  u"3 kits have prices without a currency of their own"_s);
        EXPECT_EQ(kitCurrencies(),
                  (QStringList{u"k1="_s, u"k2="_s, u"k3="_s, u"own=CHF"_s, u"plain="_s}))
            << "nothing written while the question is open";
        child<QAbstractButton>(*shown, c.button)->click();
        finish();
        EXPECT_EQ(m_result, c.result);
        EXPECT_EQ(kitCurrencies(), c.kits);
        EXPECT_EQ(storedDefault(), c.stored);
        EXPECT_EQ(m_events.named(u"currency_changed"_s), c.events);
        EXPECT_EQ(dialog(), nullptr);
    }
}

// Both ways give false without an event: asking for the currency that is already the default, and
// having no account preferences.
TEST_F(ChangeDefaultCurrencyTest, CurrentDefaultOrNoPreferencesChangeNothing)
{
    addKit(u"k1"_s, true);
    start(u"USD"_s);
    EXPECT_EQ(m_result, false);
    EXPECT_EQ(dialog(), nullptr);

    m_result.reset();
    // Launched by hand because start() passes m_account, and this case needs a null one.
    m_task.emplace(captureResult(
        changeDefaultCurrency(m_page, nullptr, Currency::fromCode(u"EUR"_s), m_analytics),
        &m_result));
    finish();
    EXPECT_EQ(m_result, false);
    EXPECT_THAT(m_events.named(u"currency_changed"_s), IsEmpty());
    EXPECT_EQ(storedDefault(), u"{\"currency\":\"USD\"}"_s);
}

// Breaks the change at two points. With the column renamed, the count fails before there is
// anything to ask; with the trigger, the write fails after the dialog was answered.
TEST_F(ChangeDefaultCurrencyTest, FailedCountOrWriteChangesNothingAndSaysSo)
{
    const struct
    {
        const char *name;
        QString breakIt;
        QString repair;
        bool dialogFirst;
    } cases[] = {
        {"count",
         u"ALTER TABLE projects RENAME COLUMN priceSold TO priceSoldGone"_s,
         u"ALTER TABLE projects RENAME COLUMN priceSoldGone TO priceSold"_s,
         false},
        {"write",
         u"CREATE TRIGGER refuse_default BEFORE INSERT ON configuration "
         u"BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s,
         u"DROP TRIGGER refuse_default"_s,
         true},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"DELETE FROM projects"_s);
        addKit(u"k1"_s, true);
        addKit(u"k2"_s, true);
        m_events.events.clear();
        // Broken only once the kits are in, and repaired at the end of the pass, so the next case
        // can fill the table again.
        exec(c.breakIt);

        start(u"EUR"_s);
        if (c.dialogFirst) {
            ASSERT_NE(dialog(), nullptr);
            // keep: the pin and the failing write share one transaction
            child<QAbstractButton>(*dialog(), u"keepButton"_s)->click();
            finish();
        }
        EXPECT_EQ(m_result, false);
        // In the write case "keep" was chosen, so "k1=" instead of "k1=USD" shows that the pinned
        // currency was rolled back with the failed default.
        EXPECT_THAT(kitCurrencies(), ElementsAre(u"k1="_s, u"k2="_s));
        EXPECT_EQ(storedDefault(), u"{\"currency\":\"USD\"}"_s);
        EXPECT_EQ(m_account->defaultCurrency().code(), u"USD"_s);
        EXPECT_EQ(m_preferences.selectedCurrency(), u"USD"_s);
        EXPECT_THAT(m_events.named(u"currency_changed"_s), IsEmpty());
        EXPECT_TRUE(m_logs.errors().join(u"\n"_s).contains(u"default currency change failed"_s));
        auto *snack = m_window->findChild<SnackBarHost *>();
        ASSERT_NE(snack, nullptr);
        EXPECT_TRUE(snack->isShowingMessage());
        EXPECT_EQ(snack->label()->text(), currentLocalizations().currencyChangeFailed());
        // Hidden so that this message cannot satisfy the check of the next case.
        snack->hideMessage();
        exec(c.repair);
    }
}

} // namespace
