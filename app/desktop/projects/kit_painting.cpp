/*
 * Paints kit cards, wide and narrow list rows and their headers directly onto a QPainter. Colours
 * and text styles are read from the applied theme during painting, so a repaint is enough to show
 * a new theme. The card and row painters save the painter, lay out their parts by arithmetic from
 * the given rectangle, hand pictures and texts to shared helpers, and restore the painter at the
 * end. The text helpers change font and pen without restoring them, so whoever calls them must
 * save the painter or set both again.
 */
#include "desktop/projects/kit_painting.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "desktop/projects/kit_sections_model.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/status_colors.h"
#include "styles/desktop_theme.h"
#include "styles/icons.h"
#include "styles/theme_applier.h"
#include "widgets/tag_chips.h"

namespace dazz::KitPainting {

namespace {

// the tag marks of a card and a list line
constexpr int kMaxMarks = 4;
constexpr double kMarkSize = 8;
constexpr double kMarkGap = 3;

const ColorScheme &colors()
{
    return appliedTheme().colors;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A weight of 0 means the style's own weight. The family comes from the application font; the size
// is set in pixels to match the pixel arithmetic of the layouts.
QFont fontOf(const TextStyle &style, int weight = 0)
{
    QFont font = QApplication::font();
    font.setPixelSize(style.pixelSize);
    font.setWeight(QFont::Weight(weight ? weight : style.weight));
    return font;
}

QColor mutedColor()
{
    return colors().onSurfaceVariant;
}

// Elides with metrics of the very font it draws with, so the shortened text fits the width of the
// rectangle. The font and pen stay set on the painter afterwards.
void drawElided(QPainter &painter,
                const QRect &rect,
                const QString &text,
                const QFont &font,
                const QColor &color,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetrics metrics(font);
    painter.drawText(rect, int(align), metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

void drawPicture(
    QPainter &painter, const QRectF &rect, double radius, const Picture &picture, int iconSize)
{
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.save();
    // within the card's own rounded clip: replacing it squared the card's top corners
    painter.setClipPath(clip, Qt::IntersectClip);
    // Filled before the picture, so the box also shows behind transparent pixels and behind the
    // placeholder glyph.
    painter.fillRect(rect, colors().surfaceContainerHighest);
    if (picture && !picture->isNull()) {
        // cropped to fill
        const QSizeF source = picture->deviceIndependentSize();
        // The larger of the two ratios covers the whole slot, and the clip cuts off what sticks
        // out. A 400 x 200 picture in a 52 x 40 slot: max(0.13, 0.2) = 0.2, shown as 80 x 40, so
        // 14 px are lost on the left and on the right.
        const double scale =
            std::max(rect.width() / source.width(), rect.height() / source.height());
        const QSizeF shown = source * scale;
        // The target is in logical units, while the source rectangle below counts the pixmap's own
        // pixels. Using the logical size there would show just a part of a high-density picture.
        const QRectF target(rect.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        painter.drawPixmap(target, *picture, QRectF(QPointF(), picture->size()));
    } else {
        // The glyph is requested for the device's pixel ratio so that it stays sharp on scaled
        // screens; its position is worked out from the logical size.
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QPixmap glyph = iconPixmap(QStringLiteral("picture"), mutedColor(), iconSize, ratio);
        painter.drawPixmap(
            QPointF(rect.center().x() - iconSize / 2.0, rect.center().y() - iconSize / 2.0), glyph);
    }
    painter.restore();
}

// The pill grows with the translated text: 8 px of padding left and right, 3 px above and below.
// paintRow repeats this sum to place the badge from its right edge, so change both together. Font,
// pen and brush stay changed.
void drawBadge(QPainter &painter, QPoint topLeft)
{
    const QString text = currentLocalizations().kitCheckMatchBadge();
    const QFont font = fontOf(appliedTheme().text.labelSmall, 700);
    const QFontMetrics metrics(font);
    const QRect pill(topLeft, QSize(metrics.horizontalAdvance(text) + 16, metrics.height() + 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kitMatchBadgeColor());
    painter.drawRoundedRect(pill, 10, 10);
    painter.setFont(font);
    painter.setPen(kitMatchBadgeTextColor());
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace

// The dot is 7 px across and is placed by its centre; callers that align it to a left edge pass
// that edge plus 3.5.
void paintStatusDot(QPainter &painter, QPointF center, ProjectStatusTypes status)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(roleArgb(getStatusColor(status))));
    painter.drawEllipse(center, 3.5, 3.5);
    painter.restore();
}

// The lower 86 px of a tile belong to the name, meta and time lines, so a tile 286 px high has a
// picture 200 px high.
QRect cardPictureRect(const QRect &tile)
{
    return tile.adjusted(0, 0, 0, -86);
}

QRect timerChipRect(const QRect &tile)
{
    // For a 200 x 286 tile at the origin the picture ends at bottom() = 199, so the chip starts at
    // y = 199 - 9 - 28 = 162 and x = 9, and is 182 px wide. A picture narrower than 18 px gives
    // width 0 instead of a negative one.
    const QRect picture = cardPictureRect(tile);
    // the whole foot of the picture, so a long label (German, a stopwatch past 10 h) fits
    return {picture.left() + 9, picture.bottom() - 9 - 28, std::max(0, picture.width() - 18), 28};
}

void paintCard(QPainter &painter,
               const QRect &tile,
               const KitRowValues &kit,
               bool match,
               const Picture &picture,
               const QList<Tag> &tags)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the 1 px outline, stroked along the same path, covers whole
    // pixels instead of blurring over two.
    const QRectF outer = QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outer, 10, 10);
    painter.fillPath(shape, colors().surfaceContainer);
    // Set before the picture is drawn: the picture itself is painted with radius 0 and gets its
    // round top corners from this clip.
    painter.setClipPath(shape);
    const QRect pictureArea = cardPictureRect(tile);
    drawPicture(painter, pictureArea, 0, picture, 36);
    if (match)
        drawBadge(painter, pictureArea.topLeft() + QPoint(9, 9));

    const auto &text = appliedTheme().text;
    const QRect strip(tile.left() + 12, pictureArea.bottom() + 10, tile.width() - 24, 70);
    const QFont nameFont = fontOf(text.bodyMedium, 600);
    const QFont metaFont = fontOf(text.bodySmall);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int metaHeight = QFontMetrics(metaFont).height();
    drawElided(painter,
               {strip.left(), strip.top(), strip.width(), nameHeight},
               kit.name,
               nameFont,
               colors().onSurface);
    drawElided(painter,
               {strip.left(), strip.top() + nameHeight + 2, strip.width(), metaHeight},
               kit.meta,
               metaFont,
               mutedColor());
    // QRect::right() is the last pixel inside, hence the + 1 to line the marks up with the true
    // right edge. Vertically (14 - 8) / 2 = 3 centres them on the 14 px timer icon.
    if (!tags.isEmpty()) {
        // pushed to the end of the time line
        const int y = strip.top() + nameHeight + metaHeight + 8;
        const int width = TagPainting::marksWidth(tags.size(), kMaxMarks, kMarkSize, kMarkGap);
        TagPainting::paintMarks(painter,
                                QPointF(strip.right() + 1 - width, y + (14 - kMarkSize) / 2),
                                tags,
                                kMaxMarks,
                                kMarkSize,
                                kMarkGap);
    }
    // Kits without logged time have an empty string here and get neither icon nor figures. The
    // text starts at 18 px: 14 for the icon and 4 of gap.
    if (!kit.loggedTime.isEmpty()) {
        const int y = strip.top() + nameHeight + metaHeight + 8;
        const qreal ratio = painter.device()->devicePixelRatioF();
        painter.drawPixmap(QPoint(strip.left(), y),
                           iconPixmap(QStringLiteral("timer"), mutedColor(), 14, ratio));
        QFont figures = metaFont;
        drawElided(painter,
                   {strip.left() + 18, y - 1, strip.width() - 18, metaHeight},
                   kit.loggedTime,
                   figures,
                   mutedColor());
    }
    // The border comes last, over the picture, and without the rounded clip, which would trim the
    // outer edge of the stroke.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    if (match) {
        // Half of the 3 px pen lies outside its path, so an inset of 1.5 keeps the whole ring
        // inside the tile.
        painter.setPen(QPen(colors().primary, 3));
        painter.drawRoundedRect(QRectF(tile).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
    } else {
        painter.setPen(QPen(colors().outlineVariant, 1));
        painter.drawPath(shape);
    }
    painter.restore();
}

void paintRow(QPainter &painter,
              const QRect &rect,
              const KitRowValues &kit,
              bool match,
              const Picture &picture,
              const QList<Tag> &tags)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (match)
        painter.fillRect(rect, withAlpha(colors().primary, 0.08));
    const QRect pictureRect(rect.left() + 20, rect.top() + 10, 44, 44);
    drawPicture(painter, pictureRect, 6, picture, 20);

    const auto &text = appliedTheme().text;
    const int statusWidth = 150;
    const int left = pictureRect.right() + 14;
    const int right = rect.right() - 20;
    QRect statusRect(right - statusWidth, rect.top(), statusWidth, rect.height());
    // From here the row is filled from right to left: `end` is the right limit of what is still
    // free, and a part that is drawn moves it left by its width plus 12. With rect.right() = 999
    // the status column starts at 829 and `end` is 817; a time 50 px wide is drawn from 767 and
    // leaves `end` at 755.
    int end = statusRect.left() - 12;
    const QFont small = fontOf(text.bodySmall);
    if (!kit.loggedTime.isEmpty()) {
        QFont figures = small;
        const int width = QFontMetrics(figures).horizontalAdvance(kit.loggedTime);
        drawElided(painter,
                   {end - width, rect.top(), width, rect.height()},
                   kit.loggedTime,
                   figures,
                   mutedColor(),
                   Qt::AlignRight | Qt::AlignVCenter);
        end -= width + 12;
    }
    if (match) {
        // Same font and padding as drawBadge, measured beforehand because the badge is placed by
        // its right edge but drawn from its top left.
        const QFontMetrics badge(fontOf(text.labelSmall, 700));
        const int width = badge.horizontalAdvance(currentLocalizations().kitCheckMatchBadge()) + 16;
        drawBadge(painter, {end - width, rect.center().y() - (badge.height() + 6) / 2});
        end -= width + 12;
    }
    // the text block takes 3 of 5 parts of the free width, the tag chips the rest
    const int free = std::max(0, end - left);
    const QFont nameFont = fontOf(text.bodyMedium, 600);
    const int nameHeight = QFontMetrics(nameFont).height();
    const int metaHeight = QFontMetrics(small).height();
    const int top = rect.center().y() - (nameHeight + metaHeight + 2) / 2;
    // With 500 px free and tags present the text gets 300 px, and the chips start 12 px after it
    // with 188 px left. Without tags the text takes all of it.
    const int textWidth = tags.isEmpty() ? free : free * 3 / 5;
    if (!tags.isEmpty()) {
        const int chipsLeft = left + textWidth + 12;
        TagPainting::paintChipsLine(
            painter,
            {chipsLeft, rect.top(), std::max(0, end - chipsLeft), rect.height()},
            tags,
            true);
    }
    drawElided(painter, {left, top, textWidth, nameHeight}, kit.name, nameFont, colors().onSurface);
    drawElided(painter,
               {left, top + nameHeight + 2, textWidth, metaHeight},
               kit.meta,
               small,
               mutedColor());
    // The dot fills the first 7 px of the status column and the title starts at 14. The column has
    // a fixed width, so the dots of rows of equal width stand under each other.
    paintStatusDot(painter, QPointF(statusRect.left() + 3.5, rect.center().y() + 0.5), kit.status);
    drawElided(
        painter, statusRect.adjusted(14, 0, 0, 0), kit.statusTitle, small, colors().onSurface);
    painter.restore();
}

void paintListRow(QPainter &painter,
                  const QRect &rect,
                  const KitRowValues &kit,
                  bool selected,
                  const Picture &picture,
                  const QList<Tag> &tags)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The selection shape keeps 8 px from the sides and 2 px from the top and bottom, so two
    // neighbouring selected shapes would not touch.
    const QRect inner = rect.adjusted(8, 2, -8, -2);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colors().primary, 0.12));
        painter.drawRoundedRect(inner, 8, 8);
    }
    const QRect pictureRect(inner.left() + 8, inner.center().y() - 20, 52, 40);
    drawPicture(painter, pictureRect, 6, picture, 18);
    const auto &text = appliedTheme().text;
    const QFont nameFont = fontOf(text.bodySmall, 600);
    const QFont lineFont = fontOf(text.labelSmall);
    const int left = pictureRect.right() + 10;
    const int marks = TagPainting::marksWidth(tags.size(), kMaxMarks, kMarkSize, kMarkGap);
    // The 22 px on the right are kept for the status dot, whose centre lies 12 px from the edge.
    // In a row 300 px wide the text runs from 77 and gets 291 - 22 - 77 = 192 px; marks 30 px wide
    // take 38 of that with their gap, leaving 154.
    const int width = std::max(0, inner.right() - 22 - (marks > 0 ? marks + 8 : 0) - left);
    if (marks > 0)
        TagPainting::paintMarks(painter,
                                QPointF(inner.right() - 22 - marks, inner.center().y() - 3.5),
                                tags,
                                kMaxMarks,
                                kMarkSize,
                                kMarkGap);
    const int nameHeight = QFontMetrics(nameFont).height();
    // An empty second line counts as height 0, so the name alone is centred in the row.
    const int lineHeight = kit.listLine.isEmpty() ? 0 : QFontMetrics(lineFont).height();
    const int top = inner.center().y() - (nameHeight + lineHeight) / 2;
    drawElided(painter,
               {left, top, width, nameHeight},
               kit.name,
               nameFont,
               selected ? colors().primary : colors().onSurface);
    if (lineHeight > 0)
        drawElided(painter,
                   {left, top + nameHeight, width, lineHeight},
                   kit.listLine,
                   lineFont,
                   mutedColor());
    paintStatusDot(painter, QPointF(inner.right() - 12, inner.center().y() + 0.5), kit.status);
    painter.restore();
}

void paintStickyHeaderBackground(QPainter &painter, const QRect &rect)
{
    // Slightly see-through, so rows scrolled beneath the header shimmer through. The divider is
    // the last pixel row inside the rectangle, not one below it.
    painter.fillRect(rect, withAlpha(appliedTheme().pageBackground, 0.92));
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), appliedTheme().divider);
}

void paintStickyHeaderTitle(
    QPainter &painter, const QRect &rect, int x, const QString &name, int count, int gap)
{
    // Spacing and capitals must be set before the metrics are built, since QFontMetrics takes the
    // font as it is then; otherwise the width would be that of the narrower plain text and the
    // count would overlap the name.
    QFont font = fontOf(appliedTheme().text.labelSmall, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    font.setCapitalization(QFont::AllUppercase);
    const QFontMetrics metrics(font);
    // The name may grow until 80 px before the right edge, which leaves room for the gap and the
    // 60 px count. With rect.right() = 999 and x = 35 the limit is 884; with a gap of 8 the count
    // then starts at 927.
    const int nameWidth = std::min(metrics.horizontalAdvance(name) + 2, rect.right() - 80 - x);
    drawElided(painter, {x, rect.top(), nameWidth, rect.height()}, name, font, colors().onSurface);
    QFont countFont = fontOf(appliedTheme().text.labelSmall);
    drawElided(painter,
               {x + nameWidth + gap, rect.top(), 60, rect.height()},
               QString::number(count),
               countFont,
               mutedColor());
}

void paintSectionHeader(QPainter &painter, const QRect &rect, const KitSectionValues &section)
{
    painter.save();
    paintStickyHeaderBackground(painter, rect);
    int x = rect.left() + 20;
    // Sections without a status start their name at 20 px; with one, the 7 px dot and 8 px of gap
    // move it to 35.
    if (section.status) {
        paintStatusDot(painter, QPointF(x + 3.5, rect.center().y() + 0.5), *section.status);
        x += 15;
    }
    paintStickyHeaderTitle(painter, rect, x, section.name, int(section.rows.size()), 8);
    painter.restore();
}

void paintListHeading(QPainter &painter, const QRect &rect, const QString &title)
{
    QFont font = fontOf(appliedTheme().text.labelSmall, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    font.setCapitalization(QFont::AllUppercase);
    // Cutting 6 px from the top moves the vertically centred title 3 px down, nearer to the rows
    // it heads. The painter keeps the font and pen set here.
    drawElided(painter, rect.adjusted(16, 6, -16, 0), title, font, colors().outline);
}

} // namespace dazz::KitPainting
