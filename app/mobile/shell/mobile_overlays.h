#pragma once

#include <QCoroTask>
#include <QString>

#include "overlays/desktop_overlays.h"
#include "overlays/overlay_route.h"

class QWidget;

namespace dazz {

// The largest share of the window a bottom sheet takes.
inline constexpr double kSheetMaxHeightShare = 0.9;
inline constexpr int kDrawerWidth = 304;

// `content` on a rounded surface along the bottom edge of the nearest layer, under a grab bar
// ("sheetHandle"), full width and as high as it asks (at most 90 % of the window), over a
// dimmed barrier. Null without a
// layer (the content is then deleted).
OverlayRoute *openMobileBottomSheet(QWidget *from,
                                    QWidget *content,
                                    const QString &name,
                                    BarrierRule barrier = BarrierRule::Dismiss);

// `content` along the leading edge, full height; a tap outside closes it.
OverlayRoute *openMobileDrawer(QWidget *from, QWidget *content);

// `content` over the whole window, closed only by the content (popRoute) or its own dismiss
// handler: a full-screen dialog page.
OverlayRoute *openMobileFullScreenDialog(QWidget *from, QWidget *content, const QString &name);

// Completes with the value the sheet's content pops with, or none.
template <typename T>
QCoro::Task<std::optional<T>> showMobileBottomSheet(QWidget *from,
                                                    QWidget *content,
                                                    const QString &name,
                                                    BarrierRule barrier = BarrierRule::Dismiss)
{
    return resultOf<T>(openMobileBottomSheet(from, content, name, barrier));
}

} // namespace dazz
