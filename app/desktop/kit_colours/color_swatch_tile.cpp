/*
 * Turns a colour item into values per data role and paints those values as a tile. colorSwatchData
 * answers the roles that depend on the colour alone; selection, caption and badge come from the
 * model. The delegate reads them all back through the index and keeps just the tick setting
 * itself. Painting goes from back to front, with the outline last.
 */
#include "desktop/kit_colours/color_swatch_tile.h"

#include <QPainter>
#include <QPainterPath>

#include "models/color_code_item.h"
#include "styles/color_contrast.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {
constexpr double kSwatchTileRadius = 7;
constexpr int kNameLine = 18;
constexpr int kBadge = 16;
constexpr int kBadgeInset = 5;
constexpr double kPillAlpha = 0.55;
} // namespace

QString colorSwatchToolTip(const ColorCodeItem &item)
{
    QString text = item.colorCode.value_or(item.colorId);
    // A name that is present but empty counts as no name, so the text never ends in a bare
    // separator.
    if (item.colorName && !item.colorName->isEmpty())
        text += u" · "_s + *item.colorName;
    return text;
}

QVariant colorSwatchData(const ColorCodeItem &item, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return item.colorName.value_or(QString());
    case Qt::ToolTipRole:
        return colorSwatchToolTip(item);
    case SwatchCodeRole:
        return item.colorCode.value_or(item.colorId);
    case SwatchFillRole:
        // The stored value is read with its alpha. The empty variant converts to an invalid QColor
        // in paint, which then takes the theme's fallback fill.
        return item.color ? QVariant(QColor::fromRgba(*item.color)) : QVariant();
    case SwatchIdRole:
        return item.colorId;
    default:
        return {};
    }
}

void ColorSwatchTile::paintCheck(QPainter &painter, const QPointF &topRight)
{
    const QRectF badge(topRight.x() - kBadge, topRight.y(), kBadge, kBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appliedTheme().colors.primary);
    painter.drawEllipse(badge);
    // Insetting the 16 px circle by 2.5 px a side leaves 11 px, the size asked of the icon; the
    // device's pixel ratio keeps it sharp on dense screens.
    painter.drawPixmap(
        badge.adjusted(2.5, 2.5, -2.5, -2.5).toRect(),
        iconPixmap(u"check"_s, Qt::white, 11, painter.device()->devicePixelRatioF()));
    // paint ends with drawPath, which fills with the current brush: left set, the primary colour
    // would cover the whole tile.
    painter.setBrush(Qt::NoBrush);
}

void ColorSwatchTile::paintBadge(QPainter &painter, const QPointF &topRight, const QString &text)
{
    QFont font = painter.font();
    font.setPointSizeF(10);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    // The pill grows leftwards from its fixed right edge, with 5 px beside the text on each side
    // and 2 px above and below.
    const QRectF pill(topRight.x() - metrics.horizontalAdvance(text) - 10,
                      topRight.y(),
                      metrics.horizontalAdvance(text) + 10,
                      metrics.height() + 4);
    painter.save();
    painter.setPen(Qt::NoPen);
    // a fixed scrim: the badge sits on the colour itself, whatever the theme
    painter.setBrush(QColor::fromRgbF(0, 0, 0, kPillAlpha));
    painter.drawRoundedRect(pill, 4, 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
    painter.restore();
}

void ColorSwatchTile::paint(QPainter *painter,
                            const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const ColorScheme &scheme = appliedTheme().colors;
    const QVariant captionData = index.data(SwatchCaptionRole);
    const QString caption = captionData.toString();
    const bool selected = index.data(SwatchSelectedRole).toBool();
    const QColor fill = index.data(SwatchFillRole).value<QColor>();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset is half the 1.5 px selected pen, so the thicker border still ends inside the
    // item's rectangle.
    const QRectF tile = QRectF(option.rect).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath outline;
    outline.addRoundedRect(tile, kSwatchTileRadius, kSwatchTileRadius);
    painter->fillPath(outline, scheme.surfaceContainerLow);
    // Validity counts here, not the text: a valid empty caption still takes its line, so captioned
    // and uncaptioned tiles can keep equal swatches. At 78 px high the swatch gets 76.5 - 18 =
    // 58.5 px, or 40.5 px with two lines.
    const int lines = captionData.isValid() ? 2 : 1;
    const QRectF swatch(tile.left(), tile.top(), tile.width(), tile.height() - lines * kNameLine);
    // The clip gives the square fill the tile's rounded top corners; this inner save ends it
    // before the text is drawn.
    painter->save();
    painter->setClipPath(outline);
    painter->fillRect(swatch, fill.isValid() ? fill : scheme.surfaceContainerHighest);
    painter->restore();

    QFont codeFont = option.font;
    codeFont.setPixelSize(12);
    codeFont.setBold(true);
    painter->setFont(codeFont);
    QColor codeColor = scheme.onSurfaceVariant;
    if (fill.isValid())
        codeColor = relativeLuminance(fill) > 0.5 ? QColor(0, 0, 0, 0xDD) : QColor(Qt::white);
    painter->setPen(codeColor);
    const QRectF codeArea = swatch.adjusted(6, 0, -6, -4);
    painter->drawText(codeArea,
                      Qt::AlignLeft | Qt::AlignBottom,
                      QFontMetrics(codeFont).elidedText(index.data(SwatchCodeRole).toString(),
                                                        Qt::ElideRight,
                                                        int(codeArea.width())));
    const QPointF badgeCorner(swatch.right() - kBadgeInset, swatch.top() + kBadgeInset);
    // Badge and tick share one corner and the badge wins, so a selected tile with a badge shows
    // its selection by the border alone.
    if (const QString badge = index.data(SwatchBadgeRole).toString(); !badge.isEmpty())
        paintBadge(*painter, badgeCorner, badge);
    else if (selected && m_ticksSelected)
        paintCheck(*painter, badgeCorner);

    QFont nameFont = option.font;
    nameFont.setPixelSize(12);
    painter->setFont(nameFont);
    painter->setPen(scheme.onSurface);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QRectF nameArea(tile.left() + 6, swatch.bottom(), tile.width() - 12, kNameLine);
    painter->drawText(nameArea,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(nameFont).elidedText(
                          name.isEmpty() ? u" "_s : name, Qt::ElideRight, int(nameArea.width())));
    if (!caption.isEmpty()) {
        painter->setFont(nameFont);
        painter->setPen(scheme.onSurfaceVariant);
        const QRectF captionArea = nameArea.translated(0, kNameLine);
        painter->drawText(
            captionArea,
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(nameFont).elidedText(caption, Qt::ElideRight, int(captionArea.width())));
    }
    // Drawn last so that the swatch's edge does not cover it.
    painter->setPen(selected ? QPen(scheme.primary, 1.5) : QPen(scheme.outlineVariant, 1));
    painter->drawPath(outline);
    painter->restore();
}

QSize ColorSwatchTile::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The size is the same for every index: a caption takes its line from the swatch and does not
    // make the tile taller.
    return {kMaxWidth, kHeight};
}

} // namespace dazz
