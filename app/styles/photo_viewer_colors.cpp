#include "styles/photo_viewer_colors.h"

#include <QPalette>
#include <QWidget>

namespace dazz {

void useViewerText(QWidget *widget, QRgb colour)
{
    // a style sheet: the app's own sheet would win over a palette
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
}

} // namespace dazz
