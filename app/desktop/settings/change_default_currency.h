#pragma once

#include <QCoroTask>

#include "models/currency.h"

class QWidget;

namespace dazz {

class AccountPreferences;
class AnalyticsManager;

// Makes `currency` the account's default. When kits follow the default with a price, first
// asks (on `context`'s window) whether they keep the previous currency. One transaction
// writes the pinned kits and the new default, then "currency_changed" is sent. True when the
// default changed; false without preferences, for the current default, when the question is
// closed without a choice, or when the count or the write fails (logged, reported and told
// in a snack bar; nothing is changed then).
QCoro::Task<bool> changeDefaultCurrency(QWidget *context,
                                        AccountPreferences *preferences,
                                        Currency currency,
                                        AnalyticsManager &analytics);

} // namespace dazz
