#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "models/currency.h"
#include "models/project.h"
#include "services/statistics/stats_recap.h"
#include "services/statistics/stats_snapshot.h"
#include "utils/clock.h"
#include "utils/state_holder.h"
#include "utils/subscription.h"

namespace dazz {

class AnalyticsManager;
class AppLocalizations;
class DazzSharedPreferences;
class KitListSource;
class StatsFormat;

// One computation of the statistics page. Every computation makes a new snapshot, so two
// states are equal only when they share it: each recompute is published.
struct StatsState
{
    int currentYear = 0;
    StatsPeriod period;
    std::shared_ptr<const StatsSnapshot> snapshot;
    std::optional<StatsRecap> recap;
    bool moneyHidden = false;
    Currency currency;

    bool operator==(const StatsState &other) const { return snapshot == other.snapshot; }
};

// The state holder behind the statistics page: keeps the kit list, the chosen period and the
// money-hidden choice, and recomputes the statistics and the yearly recap. Kit-list changes
// are debounced by 300 ms (a burst of saves costs one computation); currency, period and
// explicit refreshes compute at once. One per statistics page, closed with it; UI thread.
class StatsCubit final : public StateHolder<StatsState>
{
public:
    // Listens to the account's default currency (replays the current one at once).
    using CurrencyStream = std::function<Subscription(std::function<void(const Currency &)>)>;

    StatsCubit(KitListSource &kits,
               DazzSharedPreferences &preferences,
               AnalyticsManager &analytics,
               Clock &clock,
               CurrencyStream currencies = {});
    ~StatsCubit() override;

    void refresh();
    void setPeriod(const StatsPeriod &period);
    void setMoneyHidden(bool hidden);
    // Logs the first report of each section name.
    void sectionViewed(const QString &section);
    void close() override;

private:
    StatsState compute() const;
    void scheduleRefresh();

    DazzSharedPreferences &m_preferences;
    AnalyticsManager &m_analytics;
    Clock &m_clock;
    QList<Project> m_kits;
    std::optional<StatsPeriod> m_chosenPeriod;
    Subscription m_kitsSubscription;
    Subscription m_currencySubscription;
    std::unique_ptr<TimerHandle> m_pendingRefresh;
    QSet<QString> m_viewedSections;
};

// The formatter of a state's figures in the language of `l10n`.
StatsFormat statsFormatOf(const AppLocalizations &l10n, const StatsState &state);

} // namespace dazz
