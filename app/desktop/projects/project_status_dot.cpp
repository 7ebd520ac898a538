/*
 * Draws the dot through KitPainting at the centre of a widget of fixed size, which layouts
 * therefore cannot stretch.
 */
#include "desktop/projects/project_status_dot.h"

#include <QPainter>

#include "desktop/projects/kit_painting.h"

namespace dazz {

ProjectStatusDot::ProjectStatusDot(ProjectStatusTypes status, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
{
    setFixedSize(7, 7);
}

void ProjectStatusDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    KitPainting::paintStatusDot(painter, QRectF(rect()).center(), m_status);
}

} // namespace dazz
