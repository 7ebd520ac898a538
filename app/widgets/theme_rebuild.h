#pragma once

#include <utility>

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace dazz {

// For parts that take their colours when they are built: a theme switch sends a palette change
// to every widget, and `rebuild` runs once for them all, from the event loop, while `owner`
// lives. `queued` is the owner's flag for a rebuild on its way. Call from `changeEvent`.
template <typename Rebuild>
void rebuildOnPaletteChange(QWidget *owner, const QEvent *event, bool &queued, Rebuild rebuild)
{
    if (event->type() != QEvent::PaletteChange || queued)
        return;
    queued = true;
    QTimer::singleShot(0, owner, [&queued, rebuild = std::move(rebuild)] {
        queued = false;
        rebuild();
    });
}

} // namespace dazz
