#pragma once

#include "desktop/kit_colours/swatch_sections_view.h"

namespace dazz {

class ColorsWallModel;

// The colours page's wall: a pinned header per section (name, count, an arrow down while
// open and right while closed) over tiles at most 112 wide and 94 high with their bags badge
// and kit caption. Keeps the first visible colour in view when the model resets. UI thread.
class ColorsWallView final : public SwatchSectionsView
{
    Q_OBJECT
public:
    static constexpr SwatchWallMetrics kMetrics{.tileWidth = 112,
                                                .tileHeight = 94,
                                                .gap = 8,
                                                .headerHeight = 40,
                                                .sidePadding = 20,
                                                .gridTop = 14,
                                                .gridBottom = 22,
                                                .endSpace = 20};

    explicit ColorsWallView(ColorsWallModel &model, QWidget *parent = nullptr);

protected:
    void paintHeader(QPainter &painter, int section, const QRect &rect) const override;
    QColor background() const override;

private:
    ColorsWallModel &m_model;
};

} // namespace dazz
