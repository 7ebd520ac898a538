#pragma once

#include <utility>

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "styles/app_theme.h"
#include "styles/theme_applier.h"

namespace dazz {

// What an owner keeps for its rebuilds: whether one is on its way, and the theme it was last
// built in.
struct ThemeRebuild
{
    bool queued = false;
    ColorScheme scheme = appliedTheme().colors;
};

// For parts that take their colours when they are built: a theme switch sends a palette change
// to every widget, and `rebuild` runs once for them all, from the event loop, while `owner`
// lives. The part's own style sheets send it palette changes too; only a new theme counts, or a
// rebuild that sets style sheets would run again on every turn of the event loop. Call from
// `changeEvent`.
template <typename Rebuild>
void rebuildOnPaletteChange(QWidget *owner,
                            const QEvent *event,
                            ThemeRebuild &state,
                            Rebuild rebuild)
{
    if (event->type() != QEvent::PaletteChange || state.queued)
        return;
    state.queued = true;
    QTimer::singleShot(0, owner, [&state, rebuild = std::move(rebuild)] {
        state.queued = false;
        if (appliedTheme().colors == state.scheme)
            return;
        state.scheme = appliedTheme().colors;
        rebuild();
    });
}

} // namespace dazz
