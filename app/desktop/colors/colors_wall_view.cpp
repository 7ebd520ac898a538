/*
 * Sets up the wall for the colours page and paints its section headers, taking name, count and
 * open state from the model's roles; the base class is given the metrics and the background
 * colour.
 */
#include "desktop/colors/colors_wall_view.h"

#include <QPainter>
#include <QScrollBar>

#include "desktop/colors/colors_wall_model.h"
#include "desktop/kit_colours/color_swatch_tile.h"
#include "desktop/projects/kit_painting.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

ColorsWallView::ColorsWallView(ColorsWallModel &model, QWidget *parent)
    : SwatchSectionsView(model, kMetrics, parent)
    , m_model(model)
{
    setObjectName(u"colorsWall"_s);
    // A bar that is always there keeps the width for tiles the same when opening or closing a
    // section changes the content's height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setKeepsFirstVisible(true);
    tile().setTicksSelected(false);
}

QColor ColorsWallView::background() const
{
    return appliedTheme().pageBackground;
}

void ColorsWallView::paintHeader(QPainter &painter, int section, const QRect &rect) const
{
    // A header is the model's top-level row of the same number.
    const QModelIndex index = m_model.index(section, 0);
    painter.save();
    KitPainting::paintStickyHeaderBackground(painter, rect);
    KitPainting::paintStickyHeaderTitle(painter,
                                        rect,
                                        rect.left() + kMetrics.sidePadding,
                                        index.data(Qt::DisplayRole).toString(),
                                        index.data(ColorsWallModel::SectionCountRole).toInt(),
                                        9);
    const bool open = index.data(ColorsWallModel::SectionExpandedRole).toBool();
    const QColor arrow = appliedTheme().colors.onSurfaceVariant;
    // Puts the 18 px arrow inside the right padding, centred on the header: a right edge of 599
    // gives x 561.
    painter.drawPixmap(
        rect.right() - kMetrics.sidePadding - 18,
        rect.center().y() - 9,
        iconPixmap(open ? u"expand_more"_s : u"chevron_right"_s, arrow, 18, devicePixelRatioF()));
    painter.restore();
}

} // namespace dazz
