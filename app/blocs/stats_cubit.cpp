/*
 * Computes the statistics page's state and publishes it. The constructor computes a first state
 * and then subscribes to the kits and the currency; later triggers end in refresh, which
 * recomputes everything from m_kits, the chosen period, the clock and the preferences. A kit
 * change replaces m_kits at once and only its recompute waits for the timer, so a refresh for
 * another reason in between already uses the new list.
 */
#include "blocs/stats_cubit.h"

#include "blocs/kit_list_source.h"
#include "services/analytics_manager.h"
#include "services/statistics/stats_calculator.h"
#include "services/statistics/stats_format.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {

constexpr auto kKitsDebounce = 300ms;

// A year after the current one (the clock moved back) shows the current year.
StatsPeriod withinData(const StatsPeriod &period, int currentYear)
{
    // With a current year of 2025, a chosen 2026 shows as 2025, while 2023 or all time passes
    // unchanged. The stored choice is not altered, so 2026 shows once the clock reaches it.
    if (const auto *year = std::get_if<StatsYear>(&period); year && year->year > currentYear)
        return StatsYear{currentYear};
    return period;
}

// Takes one reading of the clock for the year, the recap and the statistics, so they agree even
// when the year turns during the computation.
StatsState computeState(const LocalDateTime &now,
                        const std::optional<StatsPeriod> &chosen,
                        const DazzSharedPreferences &preferences,
                        const QList<Project> &kits)
{
    const int currentYear = now.year();
    const StatsPeriod period =
        chosen ? withinData(*chosen, currentYear) : StatsPeriod(StatsYear{currentYear});
    std::optional<StatsRecap> recap;
    if (const auto recapYear = recapYearAt(now)) {
        recap = recapFor(kits, *recapYear);
        // A recap year without kits counts as no recap.
        if (recap->kits == 0)
            recap.reset();
    }
    const Currency currency = Currency::fromCode(preferences.selectedCurrency());
    auto snapshot =
        std::make_shared<const StatsSnapshot>(computeStats(currency, now, period, kits));
    return StatsState{currentYear,
                      period,
                      std::move(snapshot),
                      std::move(recap),
                      preferences.statsMoneyHidden(),
                      currency};
}

} // namespace

// The base is built before the members, so the first state comes from the parameters; compute()
// would read members that do not exist yet.
StatsCubit::StatsCubit(KitListSource &kits,
                       DazzSharedPreferences &preferences,
                       AnalyticsManager &analytics,
                       Clock &clock,
                       CurrencyStream currencies)
    : StateHolder(
        computeState(LocalDateTime::now(clock), std::nullopt, preferences, kits.projectItems()))
    , m_preferences(preferences)
    , m_analytics(analytics)
    , m_clock(clock)
    , m_kits(kits.projectItems())
{
    m_kitsSubscription = kits.listenProjectItems([this](const QList<Project> &next) {
        m_kits = next;
        scheduleRefresh();
    });
    if (currencies) {
        m_currencySubscription = currencies([this](const Currency &currency) {
            // An event with the code already shown costs no recompute. The event is only a
            // trigger: the recompute takes the currency from the preferences, which must hold the
            // new one by then.
            if (currency.code() != state().currency.code())
                refresh();
        });
    }
}

StatsCubit::~StatsCubit() = default;

StatsState StatsCubit::compute() const
{
    return computeState(LocalDateTime::now(m_clock), m_chosenPeriod, m_preferences, m_kits);
}

// Changes at 0, 100 and 250 ms each restart the 300 ms wait, giving one refresh at 550 ms.
void StatsCubit::scheduleRefresh()
{
    // replacing the handle cancels the timer of an earlier change
    m_pendingRefresh = m_clock.startTimer(kKitsDebounce, [this] {
        m_pendingRefresh.reset();
        refresh();
    });
}

void StatsCubit::refresh()
{
    if (isClosed())
        return;
    emit(compute());
}

void StatsCubit::setPeriod(const StatsPeriod &period)
{
    // Compares with the shown period. Picking the current year before any other choice returns
    // here with m_chosenPeriod still empty, so the page keeps following the clock into the next
    // year.
    if (period == state().period)
        return;
    m_chosenPeriod = period;
    refresh();
    // Runs after the refresh so that currentYear is up to date. The event carries the distance:
    // 2022 chosen in 2025 sends 3.
    if (const auto *year = std::get_if<StatsYear>(&period))
        m_analytics.statsPeriodChanged(u"year"_s, state().currentYear - year->year);
    else
        m_analytics.statsPeriodChanged(u"all_time"_s, 0);
}

void StatsCubit::setMoneyHidden(bool hidden)
{
    // memory changes at once, so the recompute below already reads the new value
    fireAndForget(m_preferences.setStatsMoneyHidden(hidden), u"storing stats_money_hidden"_s);
    m_analytics.statsMoneyHidden(hidden);
    refresh();
}

void StatsCubit::sectionViewed(const QString &section)
{
    if (m_viewedSections.contains(section))
        return;
    m_viewedSections.insert(section);
    m_analytics.statsSectionViewed(section);
}

// The subscriptions end first, so no kit change can start another timer after the pending one is
// dropped. A waiting refresh is discarded, not run early.
void StatsCubit::close()
{
    m_kitsSubscription.cancel();
    m_currencySubscription.cancel();
    m_pendingRefresh.reset();
    StateHolder::close();
}

// Needs a state with a snapshot, as computeState makes it; a default-constructed StatsState holds
// a null one.
StatsFormat statsFormatOf(const AppLocalizations &l10n, const StatsState &state)
{
    return StatsFormat(l10n,
                       state.period,
                       state.currentYear,
                       state.snapshot->firstKitYear,
                       state.currency,
                       state.moneyHidden);
}

} // namespace dazz
