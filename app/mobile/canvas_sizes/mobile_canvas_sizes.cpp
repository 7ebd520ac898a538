/*
 * Runs the desktop canvas sizes flow on mobile with a presenter that shows its dialog full screen.
 * canvasSizesStart() captures the scope's picture sources in a callback. Each call of that
 * callback starts startCanvasSizes() without waiting for it to finish.
 */
#include "mobile/canvas_sizes/mobile_canvas_sizes.h"

#include "desktop/canvas_sizes/canvas_sizes_entry.h"
#include "desktop/canvas_sizes/desktop_canvas_sizes_dialog.h"
#include "mobile/shell/mobile_overlays.h"
#include "services/analytics_manager.h"
#include "utils/fire_and_forget.h"
#include "utils/user_scope.h"

using namespace Qt::StringLiterals;

namespace dazz {

QCoro::Task<> startCanvasSizes(QPointer<QWidget> from,
                               CanvasPictureSources sources,
                               const LocaleService *locale,
                               std::function<void(const QString &source)> opened)
{
    if (!from || !locale)
        co_return;
    CanvasSizesPresenter fullScreen = [](QWidget *over, QWidget *dialog) {
        return openMobileFullScreenDialog(over, dialog, u"Canvas Sizes"_s);
    };
    co_await startDesktopCanvasSizes(
        from, std::move(sources), *locale, std::move(opened), std::move(fullScreen));
}

std::function<void(QWidget *from)> canvasSizesStart(UserScope &scope, const LocaleService &locale)
{
    // Without registered sources the returned function is empty, and calling it would throw.
    if (!scope.isRegistered<CanvasSizesSources>())
        return {};
    const CanvasSizesSources sources = scope.get<CanvasSizesSources>();
    // Captured as a pointer, so the locale service must outlive the callback.
    const LocaleService *texts = &locale;
    return [sources, texts](QWidget *from) {
        const QPointer<QWidget> caller(from);
        CanvasSizesSources own = sources;
        // Each call has its own copy, whose check turns false once that call's widget is
        // destroyed.
        own.mounted = [caller] { return !caller.isNull(); };
        const auto counted = [](const QString &source) {
            AnalyticsManager::instance().canvasSizesOpened(source);
        };
        fireAndForget(startCanvasSizes(caller, desktopCanvasPictureSources(own), texts, counted),
                      u"the canvas sizes"_s);
    };
}

} // namespace dazz
