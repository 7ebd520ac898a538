/*
 * Draws one kit per paint() call inside the rect the view hands over, as a list row or as a card
 * by the grid flag. paint() finds the kit's values through the sections model, and both layouts
 * share paintPicture() for the image area. Tags are fetched through the callback at paint time, so
 * each repaint asks for them anew. Nothing is kept per kit between calls, so a picture that
 * arrives later shows when the view next repaints.
 */
#include "mobile/projects/mobile_kit_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "desktop/projects/kit_sections_model.h"
#include "models/labels/formatting_helpers.h"
#include "styles/desktop_theme.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/tag_tones.h"
#include "styles/theme_applier.h"
#include "widgets/image_source.h"
#include "widgets/photo_image_cache.h"
#include "widgets/tag_chips.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr QSize kRowPicture{50, 60};
constexpr QSize kRowPlaceholder{50, 40};
constexpr int kRowPadding = 12;
constexpr int kTextGap = 10;
constexpr int kCardRadius = 8;
constexpr int kChipHeight = TagChipSize::kMinHeight;

const AppTheme &theme()
{
    return appliedTheme();
}

} // namespace

std::optional<QString> MobileKitDelegate::dimensionsLine(const Project &kit)
{
    const std::optional<PictureDimensions> &dims = kit.dimensions();
    if (!dims || !dims->width() || !dims->height())
        return std::nullopt;
    // A side that the formatter gives no text for becomes an empty string, so the line keeps its
    // shape.
    return u"%1 x %2 %3"_s.arg(formattedDouble(dims->width()).value_or(QString()),
                               formattedDouble(dims->height()).value_or(QString()),
                               rawStringValue(dims->measureUnit()).toLower());
}

int MobileKitDelegate::markCount(const KitRowValues &kit)
{
    // The cap is applied before narrowing to int: 7 tag ids give 5, 3 give 3.
    return static_cast<int>(std::min<qsizetype>(kit.tagIds.size(), kMaxMarks));
}

QSize MobileKitDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Card mode gets the row height here too; MobileKitSectionsView works out its own rects and
    // passes them in option.rect.
    return {option.rect.width(), kRowHeight};
}

void MobileKitDelegate::paint(QPainter *painter,
                              const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const auto *model = qobject_cast<const KitSectionsModel *>(index.model());
    // An index from another model class, or one the model has no kit for, paints nothing.
    const KitRowValues *kit = model ? model->kitAt(index) : nullptr;
    if (!kit)
        return;
    // The view draws all its kits with one painter, so pens, brushes, fonts and clips set here
    // must not reach the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_grid)
        paintCard(*painter, option.rect, *kit);
    else
        paintRow(*painter, option.rect, *kit);
    painter->restore();
}

void MobileKitDelegate::paintPicture(QPainter &painter,
                                     const QRect &box,
                                     const KitRowValues &kit,
                                     int placeholderIconSize) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QColor grey = theme().colors.onSurfaceVariant;
    // The order of the cases matters: no url gives the picture icon, a ready pixmap is drawn, a
    // failed load gives the broken icon, and what is left counts as still loading.
    if (!kit.imageUrl || kit.imageUrl->isEmpty()) {
        const QPixmap glyph = iconPixmap(u"picture"_s, grey, placeholderIconSize, ratio);
        const QRect at(QPoint(), QSize(placeholderIconSize, placeholderIconSize));
        painter.drawPixmap(at.translated(box.center() - at.center()), glyph);
        return;
    }
    std::optional<QPixmap> picture;
    if (m_images)
        picture = m_images->pixmap(*kit.imageUrl, box.size(), ratio);
    if (picture) {
        // cover: fill the box, cut what stands over
        const QSizeF source = picture->deviceIndependentSize();
        // The larger ratio leaves no bare strip. A 100 x 100 picture in the 50 x 60 box scales by
        // max(0.5, 0.6) = 0.6 to 60 x 60, and the clip cuts the 10 that stand over in width.
        const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown = source * scale;
        const QRectF target(box.center().x() - shown.width() / 2,
                            box.center().y() - shown.height() / 2,
                            shown.width(),
                            shown.height());
        painter.save();
        painter.setClipRect(box);
        // The source rect is in the pixmap's own pixels while the target is in logical ones, hence
        // size() here and deviceIndependentSize() above.
        painter.drawPixmap(target, *picture, QRectF(QPointF(), picture->size()));
        painter.restore();
        return;
    }
    // Only a PhotoImageCache is asked whether a load failed; with another image source, or none, a
    // missing picture keeps the loading box.
    auto *cache = qobject_cast<PhotoImageCache *>(m_images.data());
    if (cache
        && cache->thumbnailState(*kit.imageUrl, box.size(), ratio)
               == PhotoImageCache::LoadState::Failed) {
        // The icon shrinks with a box smaller than 24 on either side, so it never stands over the
        // edge.
        const int size = std::min(24, std::min(box.width(), box.height()));
        const QPixmap glyph = iconPixmap(u"broken_image"_s, grey, size, ratio);
        const QRect at(QPoint(), QSize(size, size));
        painter.drawPixmap(at.translated(box.center() - at.center()), glyph);
        return;
    }
    painter.fillRect(box, theme().colors.surfaceContainerHigh);
}

void MobileKitDelegate::paintRow(QPainter &painter,
                                 const QRect &rect,
                                 const KitRowValues &kit) const
{
    const AppTheme &t = theme();
    // The fill stops one pixel short of the bottom, where the divider goes; the divider is drawn
    // with or without the background.
    if (m_rowBackground)
        painter.fillRect(rect.adjusted(0, 0, 0, -1), t.card);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), t.divider);
    const bool hasPicture = kit.imageUrl && !kit.imageUrl->isEmpty();
    const QSize pictureSize = hasPicture ? kRowPicture : kRowPlaceholder;
    // The + 1 makes up for the integer centre of an even height. In a row 76 high at top 0 the
    // centre is 37, so a picture 60 high starts at 37 - 30 + 1 = 8 and leaves 8 below as well.
    const QRect picture(
        QPoint(rect.left() + kRowPadding, rect.center().y() - pictureSize.height() / 2 + 1),
        pictureSize);
    paintPicture(painter, picture, kit, 24);

    // Measured from the full picture's width whatever is drawn, so names line up down the list: 12
    // + 50 + 10 = 72 from the row's left.
    const int textLeft = rect.left() + kRowPadding + kRowPicture.width() + kTextGap;
    const int textWidth = rect.right() - kRowPadding - textLeft;
    const QFont nameFont = sizedFont(painter.font(), 15, QFont::Medium);
    const QFont smallFont = sizedFont(painter.font(), 13);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics smallMetrics(smallFont);
    const std::optional<QString> dims = dimensionsLine(kit.kit);
    QList<Tag> tags;
    if (m_kitTags && !kit.tagIds.isEmpty())
        tags = m_kitTags(kit.tagIds);
    // Adds up the block before drawing so that it can be centred as a whole. The gaps of 2 and 5
    // must match the steps of y below, or the text sits off centre.
    int height = nameMetrics.height();
    if (dims)
        height += 2 + smallMetrics.height();
    if (!tags.isEmpty())
        height += 5 + kChipHeight;
    int y = rect.center().y() - height / 2;
    painter.setFont(nameFont);
    painter.setPen(t.colors.onSurface);
    painter.drawText(QRect(textLeft, y, textWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(kit.name, Qt::ElideRight, textWidth));
    y += nameMetrics.height();
    if (dims) {
        y += 2;
        painter.setFont(smallFont);
        painter.setPen(t.colors.onSurfaceVariant);
        painter.drawText(QRect(textLeft, y, textWidth, smallMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         *dims);
        y += smallMetrics.height();
    }
    if (!tags.isEmpty()) {
        y += 5;
        TagPainting::paintChipsLine(
            painter, QRect(textLeft, y, textWidth, kChipHeight), tags, false);
    }
}

void MobileKitDelegate::paintCard(QPainter &painter,
                                  const QRect &rect,
                                  const KitRowValues &kit) const
{
    const AppTheme &t = theme();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), kCardRadius, kCardRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(rect, t.card);
    const QFont nameFont = sizedFont(painter.font(), 14, QFont::Medium);
    const QFontMetrics metrics(nameFont);
    // The 18 taken off with the name's height is its room: 10 above it and 8 below.
    const QRect picture(
        rect.left(), rect.top(), rect.width(), rect.height() - 18 - metrics.height());
    paintPicture(painter, picture, kit, 50);
    QList<Tag> tags;
    if (m_kitTags && !kit.tagIds.isEmpty())
        tags = m_kitTags(kit.tagIds);
    // The callback can return fewer tags than there are ids, even none, so the list is tested and
    // not the ids.
    if (!tags.isEmpty()) {
        // the dark backing meant for use over photos, whatever the theme
        const int width = TagPainting::marksWidth(tags.size(), kMaxMarks, kMarkSize, kMarkGap);
        // The marks stand 6 in from the picture's left and bottom, and the backing reaches 4
        // further on each side. That makes it 9 + 8 = 17 high, with half of that as the radius for
        // round ends.
        const QRect backing(picture.left() + 6 - 4,
                            picture.bottom() - 6 - kMarkSize - 4 + 1,
                            width + 2 * 4,
                            kMarkSize + 2 * 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(modalBarrierColor(Brightness::Light));
        painter.drawRoundedRect(backing, backing.height() / 2.0, backing.height() / 2.0);
        TagPainting::paintMarks(painter,
                                QPointF(backing.left() + 4, backing.top() + 4),
                                tags,
                                kMaxMarks,
                                kMarkSize,
                                kMarkGap);
    }
    painter.setFont(nameFont);
    painter.setPen(t.colors.onSurface);
    const QRect name(
        rect.left() + 8, picture.bottom() + 1 + 10, rect.width() - 16, metrics.height());
    painter.drawText(
        name, Qt::AlignCenter, metrics.elidedText(kit.name, Qt::ElideRight, name.width()));
    painter.restore();
}

} // namespace dazz
