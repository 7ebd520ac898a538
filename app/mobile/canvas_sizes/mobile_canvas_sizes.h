#pragma once

#include <functional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

namespace dazz {

struct CanvasPictureSources;
class LocaleService;
class UserScope;

// The wishlist's way into the canvas sizes: tells `opened` of the "wishlist_button" opening,
// then shows the desktop's canvas sizes dialog over the whole phone screen ("Canvas Sizes"),
// as the phone has no canvas sizes screen of its own. The user picks a picture on its first
// step, crops it and compares the sizes. Completes when it closes; nothing when `from` is gone.
QCoro::Task<> startCanvasSizes(QPointer<QWidget> from,
                               CanvasPictureSources sources,
                               const LocaleService *locale,
                               std::function<void(const QString &source)> opened);

// A start for the tabs (MobileFeatureStarts::canvasSizes) over the signed-in user's canvas
// sizes sources, counted by analytics; empty when the scope has none.
std::function<void(QWidget *from)> canvasSizesStart(UserScope &scope, const LocaleService &locale);

} // namespace dazz
