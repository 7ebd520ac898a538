#pragma once

#include <chrono>
#include <functional>

class QPixmap;
class QRect;
class QString;
class QWidget;

namespace dazz {

// Runs the opacity of `target` from `from` to `to` over `duration` through an opacity effect;
// the animation ("opacityFade") is the target's child and goes with it. `done` runs at the end.
void fadeOpacity(QWidget *target,
                 std::chrono::milliseconds duration,
                 double from,
                 double to,
                 std::function<void()> done = {});

// Shows `picture` over `host` at `area` and fades it out over `duration`, then deletes it.
// Clicks and the focus pass it by: what it shows is already gone or changed beneath it.
QWidget *fadeOutPicture(const QPixmap &picture,
                        QWidget *host,
                        const QRect &area,
                        std::chrono::milliseconds duration,
                        const QString &name);

} // namespace dazz
