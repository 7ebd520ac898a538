/*
 * Connects an add-colours button to the legend scan and handles what the scan returns. The
 * button's enabled state and badge are recomputed whenever the feature flags, the seen mark or the
 * locale report a change. Each scan signal builds a fresh cubit from the registry and the user
 * scope, then runs the scan as a detached coroutine. Added colours end in a snack bar with an undo
 * action, while any other result hands over to the caller's pick-by-hand callback.
 */
#include "desktop/legend_scan/legend_scan_entry.h"

#include <QPointer>

#include "blocs/legend_scan_cubit.h"
#include "blocs/project_colors_controller.h"
#include "desktop/legend_scan/desktop_add_colors_button.h"
#include "desktop/legend_scan/desktop_legend_scan.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/snack_bar.h"
#include "repos/auth_client.h"
#include "repos/custom_colors_repository.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/event_collector.h"
#include "services/feature_flags.h"
#include "services/legend_scan_seen.h"
#include "services/local_kit_symbols_store.h"
#include "sync/client_identity.h"
#include "utils/app_config.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/http_client.h"
#include "utils/preferences_store.h"
#include "utils/service_registry.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr std::chrono::milliseconds kAddedMessage{6000};

// Takes its arguments by value so that they live in the coroutine frame across the await. `locale`
// is a raw pointer, so the service must outlive the scan.
QCoro::Task<> runScan(QPointer<QWidget> pane,
                      std::unique_ptr<LegendScanCubit> cubit,
                      LocaleService *locale,
                      std::function<void()> pickByHand)
{
    LegendScanPickers pickers = defaultLegendScanPickers();
    const std::optional<LegendScanResult> result =
        co_await showDesktopLegendScan(pane, std::move(cubit), *locale, std::move(pickers));
    // The pane can be destroyed while the scan is open, so it is tested again after the await. An
    // empty result also ends here, without calling `pickByHand`.
    if (pane && result)
        showLegendScanOutcome(pane, *result, *locale, pickByHand);
}

// Needs `CustomColorsRepository` registered in `scope`, which the scan handler checks first.
// `colors` is kept by address, so it must outlive the cubit.
std::unique_ptr<LegendScanCubit> makeScan(std::shared_ptr<ProjectColorsController> controller,
                                          UserScope &scope,
                                          const ColorCodesService &colors,
                                          QPointer<LegendScanSeen> seen)
{
    ServiceRegistry &registry = serviceRegistry();
    FeatureFlags *flags = scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
    LegendScanServices services;
    services.colors = std::move(controller);
    services.customColors = &scope.get<CustomColorsRepository>();
    services.colorCodes = &colors;
    if (flags && flags->isOn(kLegendSymbolsFlag) && registry.isRegistered<KitSymbolsStore>())
        services.symbols = &registry.get<KitSymbolsStore>();
    services.analytics = &AnalyticsManager::instance();
    services.clock = &systemClock();
    AuthTokenSource *auth =
        registry.isRegistered<AuthClient>() ? &registry.get<AuthClient>() : nullptr;
    // Token and version go in as callables, so they are read when called, not when the cubit is
    // built.
    services.api = std::make_unique<LegendScanApi>(
        registry.get<HttpClient>(),
        systemClock(),
        registry.get<AppConfig>().backendUrl(),
        [auth] { return signedInIdToken(auth); },
        [] { return clientAppVersion(); });
    // `seen` belongs to the button and may be gone by the time this runs; the mark is then
    // skipped.
    services.scanned = [seen] {
        if (seen)
            seen->markSeen();
    };
    return std::make_unique<LegendScanCubit>(std::move(services), LegendScanEntry::ColorsButton);
}

} // namespace

void showLegendScanOutcome(QWidget *pane,
                           const LegendScanResult &result,
                           LocaleService &locale,
                           const std::function<void()> &pickByHand)
{
    if (const auto *added = std::get_if<LegendScanAdded>(&result)) {
        // Copied out of the result because the snack bar's action can run after `result` is gone.
        const auto undo = added->added.undo;
        showSnackBar(pane,
                     locale.localizations().legendScanAdded(added->added.colors),
                     SnackBarAction{locale.localizations().undo(),
                                    [undo] { fireAndForget(undo(), u"legend scan undo"_s); }},
                     kAddedMessage);
    } else {
        pickByHand();
    }
}

void connectLegendScanEntry(DesktopAddColorsButton *button,
                            QWidget *pane,
                            std::shared_ptr<ProjectColorsController> controller,
                            std::function<void()> pickByHand,
                            UserScope &scope,
                            LocaleService &locale,
                            const ColorCodesService &colors)
{
    ServiceRegistry &registry = serviceRegistry();
    FeatureFlags *flags = scope.isRegistered<FeatureFlags>() ? &scope.get<FeatureFlags>() : nullptr;
    QPointer<LegendScanSeen> seen;
    // Parented to the button, which deletes it. Without a preferences store `seen` stays null, so
    // `before` below is false and the badge shows on every render.
    if (registry.isRegistered<PreferencesStore>())
        seen = new LegendScanSeen(registry.get<PreferencesStore>(), scope.userId(), button);
    const QPointer<DesktopAddColorsButton> shown(button);
    const auto render = [shown, flags, seen, &locale] {
        if (!shown)
            return;
        shown->setScanEnabled(flags && flags->isOn(kLegendScanFlag));
        const bool before = seen && seen->isSeen();
        shown->setMark(before ? std::nullopt
                              : std::optional(locale.localizations().legendScanNewBadge()));
    };
    // The button is the context object here and below, so these connections end when it is
    // destroyed.
    if (flags)
        QObject::connect(flags, &FeatureFlags::changed, button, render);
    if (seen)
        QObject::connect(seen, &LegendScanSeen::changed, button, render);
    QObject::connect(&locale, &LocaleService::changed, button, render);
    // the pane answers the button's own pick way; `pickByHand` is the scan's way out
    render();
    const QPointer<QWidget> host(pane);
    QObject::connect(
        button,
        &DesktopAddColorsButton::scan,
        button,
        [host, controller, pickByHand, &scope, &locale, &colors, seen] {
            // Tested on each signal, since the pane or the repository may have gone since
            // connecting.
            if (!host || !scope.isRegistered<CustomColorsRepository>())
                return;
            // Passes copies of the captured controller and callback, leaving the handler ready for
            // another scan.
            fireAndForget(
                runScan(host, makeScan(controller, scope, colors, seen), &locale, pickByHand),
                u"legend scan"_s);
        });
}

} // namespace dazz
