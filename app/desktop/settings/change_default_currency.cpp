/*
 * Runs the change as one coroutine: count the kits that follow the default, ask about them if
 * there are any, write, then send the analytics event. The page and the preferences are held in
 * QPointers, since either may be destroyed while a step is suspended. A failure in the count or in
 * the write goes through one reporting helper and completes with false.
 */
#include "desktop/settings/change_default_currency.h"

#include <optional>

#include <QPointer>
#include <QWidget>

#include "desktop/settings/older_kits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/snack_bar.h"
#include "services/account_preferences.h"
#include "services/analytics_manager.h"
#include "utils/crash_reporter.h"
#include "utils/error.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Logs and records the error even when the page is gone; only the snack bar needs a live widget.
void reportFailure(const QPointer<QWidget> &context,
                   const QString &step,
                   const Currency &currency,
                   const std::exception &e)
{
    const QString error = describeException(e);
    logger().error(u"default currency change failed: step=%1 currency=%2: %3"_s.arg(
        step, currency.code(), error));
    crashReporter()->recordError(error, QString(), u"default currency change failed"_s);
    if (context)
        showSnackBar(context, currentLocalizations().currencyChangeFailed());
}

} // namespace

// `analytics` is a reference used after the last await, so the caller must keep it alive until the
// task completes.
QCoro::Task<bool> changeDefaultCurrency(QWidget *context,
                                        AccountPreferences *preferences,
                                        Currency currency,
                                        AnalyticsManager &analytics)
{
    const QPointer<QWidget> page(context);
    // the signed-in tree may end (sign-out) while the count or the question waits
    const QPointer<AccountPreferences> account(preferences);
    if (!account || account->isDisposed())
        co_return false;
    const Currency previous = account->defaultCurrency();
    if (currency == previous)
        co_return false;

    std::int64_t count = 0;
    try {
        count = co_await account->countKitsFollowingDefault();
    } catch (const std::exception &e) {
        reportFailure(page, u"count"_s, currency, e);
        co_return false;
    }

    // Stays empty when no kit follows the default, which is sent as "none" below.
    std::optional<OlderKitsChoice> choice;
    if (count >= 1) {
        if (!page)
            co_return false;
        choice = co_await showOlderKitsDialog(page, static_cast<int>(count), previous, currency);
        if (!choice)
            co_return false;
    }
    if (!account || account->isDisposed())
        co_return false;

    // An empty choice never equals Keep, so without a question nothing is pinned. Going from USD
    // to EUR with Keep passes USD here.
    std::optional<Currency> keepAs;
    if (choice == OlderKitsChoice::Keep)
        keepAs = previous;
    try {
        co_await account->setDefaultCurrency(currency, keepAs);
    } catch (const std::exception &e) {
        reportFailure(page, u"write"_s, currency, e);
        co_return false;
    }

    QString olderKits = u"none"_s;
    if (choice)
        olderKits = *choice == OlderKitsChoice::Keep ? u"kept"_s : u"followed"_s;
    analytics.currencyChanged(currency.code(), previous.code(), olderKits, count);
    co_return true;
}

} // namespace dazz
