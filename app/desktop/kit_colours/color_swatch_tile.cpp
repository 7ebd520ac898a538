#include "desktop/kit_colours/color_swatch_tile.h"

#include <QPainter>
#include <QPainterPath>

#include "services/color_code_item.h"
#include "styles/color_contrast.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {
constexpr double kRadius = 7;
constexpr int kNameLine = 18;
constexpr int kBadge = 16;
constexpr int kBadgeInset = 5;
} // namespace

QString colorSwatchToolTip(const ColorCodeItem &item)
{
    QString text = item.colorCode.value_or(item.colorId);
    if (item.colorName && !item.colorName->isEmpty())
        text += u" · "_s + *item.colorName;
    return text;
}

void ColorSwatchTile::paintCheck(QPainter &painter, const QPointF &topRight)
{
    const QRectF badge(topRight.x() - kBadge, topRight.y(), kBadge, kBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appliedTheme().colors.primary);
    painter.drawEllipse(badge);
    painter.drawPixmap(
        badge.adjusted(2.5, 2.5, -2.5, -2.5).toRect(),
        iconPixmap(u"check"_s, Qt::white, 11, painter.device()->devicePixelRatioF()));
    painter.setBrush(Qt::NoBrush);
}

void ColorSwatchTile::paint(QPainter *painter,
                            const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const ColorScheme &scheme = appliedTheme().colors;
    const QString caption = index.data(SwatchCaptionRole).toString();
    const bool selected = index.data(SwatchSelectedRole).toBool();
    const QColor fill = index.data(SwatchFillRole).value<QColor>();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(option.rect).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath outline;
    outline.addRoundedRect(tile, kRadius, kRadius);
    painter->fillPath(outline, scheme.surfaceContainerLow);
    const int lines = caption.isEmpty() ? 1 : 2;
    const QRectF swatch(tile.left(), tile.top(), tile.width(), tile.height() - lines * kNameLine);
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
    if (selected)
        paintCheck(*painter, QPointF(swatch.right() - kBadgeInset, swatch.top() + kBadgeInset));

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
    painter->setPen(selected ? QPen(scheme.primary, 1.5) : QPen(scheme.outlineVariant, 1));
    painter->drawPath(outline);
    painter->restore();
}

QSize ColorSwatchTile::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {kMaxWidth, kHeight};
}

} // namespace dazz
