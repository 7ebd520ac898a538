/*
 * Runs a StatsCubit against an in-memory store, a fake clock, a recording sink and a fake kit
 * source, so that time moves only when a test moves it. The fixture sets noon on 15 March 2025 and
 * publishes the kits of fixtureKits before makeCubit builds the cubit. Tests then push in kits,
 * currencies or clock steps and read back the state, the logged events and m_published, the count
 * of states sent after construction.
 */
#include "blocs/stats_cubit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_clock.h"
#include "in_memory_preferences.h"
#include "list_fakes.h"
#include "recording_sink.h"
#include "run_task.h"
#include "services/analytics_manager.h"
#include "stats_fixture.h"
#include "time_zone.h"
#include "utils/dazz_shared_preferences.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz::test {
namespace {

class StatsCubitTest : public ::testing::Test
{
protected:
    StatsCubitTest()
    {
        m_clock.setNow(at(2025, 3, 15, 12).instant());
        m_store.seed(u"selected_currency"_s, u"EUR"_s);
        runTask(m_preferences.initialize());
        m_kits.publishProjects(fixtureKits());
    }

    std::unique_ptr<StatsCubit> makeCubit(StatsCubit::CurrencyStream currencies = {})
    {
        auto cubit = std::make_unique<StatsCubit>(
            m_kits, m_preferences, m_analytics, m_clock, std::move(currencies));
        // Listening starts once the cubit is built, so the first state is not counted. Another
        // call in the same test would replace m_subscription, while m_published would keep its
        // count.
        m_subscription = cubit->listen([this](const StatsState &) { ++m_published; });
        return cubit;
    }

    // Members are built in this order: the zone is pinned before the constructor body calls at(),
    // and the store and the clock exist before the preferences that are given them.
    ScopedTimeZone m_zone{"EST5"};
    FakeClock m_clock;
    InMemoryPreferences m_store;
    DazzSharedPreferences m_preferences{m_store, m_clock};
    RecordingSink m_sink;
    AnalyticsManager m_analytics{m_sink, m_clock};
    FakeKitListSource m_kits;
    Subscription m_subscription;
    int m_published = 0;
};

TEST_F(StatsCubitTest, FirstStateIsTheCurrentYearInTheDefaultCurrency)
{
    const auto cubit = makeCubit();
    const auto &state = cubit->state();
    EXPECT_EQ(state.currentYear, 2025);
    EXPECT_EQ(state.period, StatsPeriod(StatsYear{2025}));
    EXPECT_EQ(state.currency.code(), u"EUR"_s);
    EXPECT_EQ(state.snapshot->overview.finished, 4);
    EXPECT_FALSE(state.recap); // March has no recap
    EXPECT_FALSE(state.moneyHidden);
    EXPECT_EQ(m_published, 0);
}

TEST_F(StatsCubitTest, ThreeQuickSavesGiveOneStateAfterTheLast)
{
    const auto cubit = makeCubit();
    auto kits = fixtureKits();
    for (int i = 0; i < 3; ++i) {
        kits.removeLast();
        m_kits.publishProjects(kits);
        m_clock.advance(100ms);
    }
    // The first save is 300 ms old here and the last only 100 ms, so zero states shows that each
    // save restarts the wait. The state comes 100 + 199 + 1 = 300 ms after the last save.
    EXPECT_EQ(m_published, 0);
    m_clock.advance(199ms);
    EXPECT_EQ(m_published, 0);
    m_clock.advance(1ms);
    EXPECT_EQ(m_published, 1);
    // 41 kits less two wishlist items are 39, and three were removed above.
    EXPECT_EQ(cubit->state().snapshot->collection.kits, 36);
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
}

TEST_F(StatsCubitTest, PeriodChangesLogAndRecompute)
{
    const auto cubit = makeCubit();
    cubit->setPeriod(StatsYear{2025});
    // Setting the period already shown neither publishes nor logs, which is why four calls leave
    // three events below.
    EXPECT_EQ(m_published, 0);
    cubit->setPeriod(StatsAllTime{});
    EXPECT_EQ(cubit->state().snapshot->overview.finished, 13);
    cubit->setPeriod(StatsYear{2025});
    cubit->setPeriod(StatsYear{2023});
    EXPECT_EQ(m_sink.events,
              (QStringList{u"stats_period_changed {\"period\":\"all_time\",\"years_back\":0}"_s,
                           u"stats_period_changed {\"period\":\"year\",\"years_back\":0}"_s,
                           u"stats_period_changed {\"period\":\"year\",\"years_back\":2}"_s}));
    EXPECT_EQ(m_published, 3);
}

TEST_F(StatsCubitTest, YearAfterTheCurrentShowsTheCurrentYear)
{
    const auto cubit = makeCubit();
    cubit->setPeriod(StatsYear{2026});
    EXPECT_EQ(cubit->state().period, StatsPeriod(StatsYear{2025}));
}

TEST_F(StatsCubitTest, MoneyHiddenIsStoredLoggedAndShown)
{
    const auto cubit = makeCubit();
    cubit->setMoneyHidden(true);
    EXPECT_TRUE(cubit->state().moneyHidden);
    EXPECT_TRUE(m_preferences.statsMoneyHidden());
    EXPECT_TRUE(m_store.writtenKeys().contains(u"stats_money_hidden"_s));
    EXPECT_EQ(m_sink.events, QStringList{u"stats_money_hidden {\"hidden\":true}"_s});
}

TEST_F(StatsCubitTest, OnlyANewCurrencyRecomputes)
{
    BehaviorSubject<Currency> currencies(Currency::fromCode(u"EUR"_s));
    const auto cubit = makeCubit([&](auto listener) { return currencies.listen(listener); });
    currencies.add(Currency::fromCode(u"EUR"_s));
    EXPECT_EQ(m_published, 0);
    // The preference is written before the stream emits, and the two steps together must give one
    // state, not two.
    runTask(m_preferences.setSelectedCurrency(u"USD"_s));
    currencies.add(Currency::fromCode(u"USD"_s));
    EXPECT_EQ(m_published, 1);
    EXPECT_EQ(cubit->state().currency.code(), u"USD"_s);
}

TEST_F(StatsCubitTest, SectionsLogOnceAndCloseStopsEverything)
{
    const auto cubit = makeCubit();
    cubit->sectionViewed(u"money"_s);
    cubit->sectionViewed(u"money"_s);
    EXPECT_EQ(m_sink.events.size(), 1);
    // Leaves a save waiting, so that close has a timer to cancel. The 1 s step below outlasts the
    // 300 ms wait and would reveal a late state.
    m_kits.publishProjects({});
    cubit->close();
    EXPECT_EQ(m_clock.pendingTimers(), 0u);
    EXPECT_FALSE(m_kits.hasProjectListeners());
    cubit->refresh();
    m_clock.advance(1s);
    EXPECT_EQ(m_published, 0);
}

TEST_F(StatsCubitTest, JanuaryOffersLastYearsRecap)
{
    m_clock.setNow(at(2025, 1, 20).instant());
    const auto cubit = makeCubit();
    ASSERT_TRUE(cubit->state().recap);
    EXPECT_EQ(cubit->state().recap->year, 2024);
    // A1 to A6 and B5, whose finish at 23:30 on 31 December still belongs to 2024 in local time.
    EXPECT_EQ(cubit->state().recap->kits, 7);
    m_clock.setNow(at(2026, 1, 5).instant());
    cubit->refresh();
    EXPECT_EQ(cubit->state().recap->kits, 4);
    m_clock.setNow(at(2027, 1, 5).instant());
    cubit->refresh();
    EXPECT_FALSE(cubit->state().recap); // no kit finished in 2026
}

} // namespace
} // namespace dazz::test
