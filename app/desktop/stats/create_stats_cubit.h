#pragma once

#include <memory>

namespace dazz {

class AnalyticsManager;
class Clock;
class DazzSharedPreferences;
class StatsCubit;
class UserScope;

// The statistics state holder of one page, over the signed-in user's kit list; it follows the
// account's default currency when the scope has account preferences. Throws
// ServiceRegistryError when the scope has no kit list.
std::unique_ptr<StatsCubit> createStatsCubit(UserScope &scope,
                                             DazzSharedPreferences &preferences,
                                             AnalyticsManager &analytics,
                                             Clock &clock);

} // namespace dazz
