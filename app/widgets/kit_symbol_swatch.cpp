/*
 * Paints a colour's swatch and, over it, a legend symbol, both sized as shares of the square's
 * side. The widget holds a colour and a symbol and hands them to `paintKitSymbolSwatch()`, which
 * calls `paintColorSwatch()` first. Both functions restore the painter before they return.
 */
#include "widgets/kit_symbol_swatch.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "styles/icons.h"
#include "styles/project_colors_palette.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr double kCornerShare = 0.23;

} // namespace

void paintColorSwatch(QPainter &painter, const QRectF &square, const ColorCodeItem &item)
{
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    const double radius = square.width() * kCornerShare;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.swatchBorder, 1));
    painter.setBrush(item.color ? QBrush(QColor::fromRgba(*item.color)) : QBrush(Qt::NoBrush));
    // The half-pixel inset keeps the 1-pixel border, which is centred on its path, inside the
    // square.
    painter.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (!item.color) {
        QFont font(iconFontFamily());
        // A side of 24 gives 14 pixels; the minimum of 1 is there because a font's pixel size must
        // be above zero.
        font.setPixelSize(std::max(1, qRound(square.width() * 0.6)));
        // Without this a glyph missing from the icon font could be taken from another font.
        font.setStyleStrategy(QFont::NoFontMerging);
        painter.setFont(font);
        painter.setPen(palette.secondaryText);
        const char32_t glyph = iconCodePoint(u"palette"_s);
        painter.drawText(square, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    }
    painter.restore();
}

void paintKitSymbolSwatch(QPainter &painter,
                          const QRectF &square,
                          const ColorCodeItem &item,
                          const std::optional<KitSymbol> &symbol)
{
    paintColorSwatch(painter, square, item);
    if (!symbol || symbol->isBlank())
        return;
    const QColor ink = QColor::fromRgba(kitSymbolInk(item.color));
    const double side = square.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The kinds exclude each other: an outline that yields no path leaves the bare swatch and does
    // not fall back to the characters or the picture.
    if (symbol->outline) {
        if (const auto path = kitSymbolPath(*symbol->outline, side)) {
            // The path is built for `side` from the origin, so the painter moves to the square's
            // corner.
            painter.translate(square.topLeft());
            painter.fillPath(*path, ink);
        }
    } else if (symbol->character) {
        // A side of 24 gives 15 pixels for one character and 11 for more.
        QFont font = painter.font();
        // not scaled by the user's text size: the glyph belongs to the swatch
        font.setPixelSize(
            std::max(1, qRound(side * (symbol->character->size() < 2 ? 0.62 : 0.44))));
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, *symbol->character);
    } else if (symbol->picture) {
        QImage picture;
        // Data that cannot be decoded leaves the bare swatch.
        if (picture.loadFromData(*symbol->picture)) {
            QSizeF size = picture.size();
            // For a side of 24, a 48×24 picture shrinks to 24×12 and a 10×10 one keeps its size.
            if (size.width() > side || size.height() > side)
                size.scale(square.size(), Qt::KeepAspectRatio);
            const QRectF target(square.center() - QPointF(size.width() / 2, size.height() / 2),
                                size);
            QPainterPath clip;
            // Same corner share as the swatch, so the picture's corners do not stick out past the
            // rounded ones.
            clip.addRoundedRect(square, side * kCornerShare, side * kCornerShare);
            painter.setClipPath(clip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, picture);
        }
    }
    painter.restore();
}

KitSymbolSwatch::KitSymbolSwatch(ColorCodeItem item,
                                 std::optional<KitSymbol> symbol,
                                 int side,
                                 QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_symbol(std::move(symbol))
    , m_side(side)
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
}

void KitSymbolSwatch::setItem(ColorCodeItem item, std::optional<KitSymbol> symbol)
{
    m_item = std::move(item);
    m_symbol = std::move(symbol);
    // A repaint is enough: the side, and with it the layout, does not change.
    update();
}

QSize KitSymbolSwatch::sizeHint() const
{
    return {m_side, m_side};
}

void KitSymbolSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintKitSymbolSwatch(painter, QRectF(0, 0, m_side, m_side), m_item, m_symbol);
}

} // namespace dazz
