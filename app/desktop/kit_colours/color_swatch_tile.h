#pragma once

#include <QStyledItemDelegate>

namespace dazz {

struct ColorCodeItem;

// The data roles a colour tile is painted from.
enum ColorSwatchRole
{
    SwatchCodeRole = Qt::UserRole + 1, // the code, or the id without one
    SwatchFillRole,                    // QColor; invalid without a shade
    SwatchSelectedRole,                // bool: border (and tick badge, see setTicksSelected)
    SwatchCaptionRole,                 // second line; a valid empty text keeps the line free
    SwatchIdRole,
    SwatchBadgeRole, // a text pill in the badge's place ("2.5" bags); empty: none
};

// The tooltip of a colour: its code (or id), " · " and its name when it has one.
QString colorSwatchToolTip(const ColorCodeItem &item);
// What a tile shows of the colour itself for `role` (name, tooltip, code, fill, id); an invalid
// value for the roles the model fills in (selection, caption, badge).
QVariant colorSwatchData(const ColorCodeItem &item, int role);

// Paints a colour tile: the swatch with the code at its bottom left (black or white by the
// fill's luminance) and an optional tick or text badge, then the name and an optional
// caption. The colours picker and the colours page share it. UI thread.
class ColorSwatchTile final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 104;
    static constexpr int kHeight = 78;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether a selected tile carries the tick badge (the picker's ticks); true at first.
    void setTicksSelected(bool ticks) { m_ticksSelected = ticks; }

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The tick badge: a 16 px primary circle with a white tick, its top right at `topRight`.
    static void paintCheck(QPainter &painter, const QPointF &topRight);
    // White bold figures on a black pill at 55 %, its top right at `topRight`.
    static void paintBadge(QPainter &painter, const QPointF &topRight, const QString &text);

private:
    bool m_ticksSelected = true;
};

} // namespace dazz
