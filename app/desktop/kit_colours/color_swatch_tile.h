#pragma once

#include <QStyledItemDelegate>

namespace dazz {

struct ColorCodeItem;

// The data roles a colour tile is painted from.
enum ColorSwatchRole
{
    SwatchCodeRole = Qt::UserRole + 1, // the code, or the id without one
    SwatchFillRole,                    // QColor; invalid without a shade
    SwatchSelectedRole,                // bool: border and tick badge
    SwatchCaptionRole,                 // optional second line
    SwatchIdRole,
};

// The tooltip of a colour: its code (or id), " · " and its name when it has one.
QString colorSwatchToolTip(const ColorCodeItem &item);

// Paints a colour tile: the swatch with the code at its bottom left (black or white by the
// fill's luminance) and an optional tick badge, then the name and an optional caption. The
// colours picker and the colours page share it. UI thread.
class ColorSwatchTile final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 104;
    static constexpr int kHeight = 78;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The tick badge: a 16 px primary circle with a white tick, its top right at `topRight`.
    static void paintCheck(QPainter &painter, const QPointF &topRight);
};

} // namespace dazz
