#include "styles/photo_viewer_colors.h"

#include <QPalette>
#include <QWidget>

#include "styles/kit_pane_style.h"

namespace dazz {

void useViewerText(QWidget *widget, QRgb colour)
{
    // a style sheet: the app's own sheet would win over a palette
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
}

void useViewerBarButton(QWidget *button)
{
    // the same clear button as over the inspector's dark cover
    button->setStyleSheet(InspectorStyle::heroCloseStyleSheet());
}

} // namespace dazz
