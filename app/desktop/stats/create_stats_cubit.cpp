/*
 * Wires a StatsCubit to the user scope's kit list and, where the scope has account preferences, to
 * the default currency; otherwise the currency stream stays an empty function.
 */
#include "desktop/stats/create_stats_cubit.h"

#include "blocs/kit_list_source.h"
#include "blocs/stats_cubit.h"
#include "services/account_preferences.h"
#include "utils/user_scope.h"

namespace dazz {

std::unique_ptr<StatsCubit> createStatsCubit(UserScope &scope,
                                             DazzSharedPreferences &preferences,
                                             AnalyticsManager &analytics,
                                             Clock &clock)
{
    StatsCubit::CurrencyStream currencies;
    if (scope.isRegistered<AccountPreferences>()) {
        AccountPreferences *account = &scope.get<AccountPreferences>();
        // The lambda holds a bare pointer, so the account preferences must still exist whenever
        // the stream is called.
        currencies = [account](std::function<void(const Currency &)> listener) {
            return account->listenDefaultCurrency(std::move(listener));
        };
    }
    return std::make_unique<StatsCubit>(
        scope.get<KitListSource>(), preferences, analytics, clock, std::move(currencies));
}

} // namespace dazz
