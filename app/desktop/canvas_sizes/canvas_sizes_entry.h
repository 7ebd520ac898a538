#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "desktop/canvas_sizes/desktop_canvas_sizes_dialog.h"
#include "services/canvas_sizes/canvas_picture.h"

class QWidget;

namespace dazz {

class UserScope;

// Whether the signed-in user's flags switch the canvas sizes entry points on; false without
// flags.
bool desktopCanvasSizesOn(UserScope &scope);

// One image file from the platform's file dialog, or none when the user cancels.
QCoro::Task<std::optional<QString>> chooseCanvasPictureFile(QWidget *from);

// Raw image data on the clipboard written to a temporary "pasted_<ms>.png", else the
// clipboard's image file paths; empty (and logged) when that fails.
QCoro::Task<QStringList> pastedCanvasPictureFiles();

// The picture step's sources on the desktop: the file dialog, the clipboard, the stand-in
// crop page and canvasSizesControllerFor over `sources` (colour set, kits, analytics).
CanvasPictureSources desktopCanvasPictureSources(CanvasSizesSources sources);

} // namespace dazz
