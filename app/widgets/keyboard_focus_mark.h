#pragma once

#include <QObject>

class QAbstractItemView;
class QPainter;
class QRectF;

namespace dazz {

// Whether an item view draws the focus mark on its current item: once the focus came by the
// keyboard or a key was pressed in it, not after a click (a click leaves no ring behind); a
// window or popup switch keeps what was. Watches the view's events itself and repaints it
// when that changes; owned by the view. UI thread.
class KeyboardFocusMark final : public QObject
{
public:
    explicit KeyboardFocusMark(QAbstractItemView *view);

    bool shown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setKeyboard(bool keyboard);

    QAbstractItemView *m_view;
    bool m_keyboard = false;
};

// The mark itself: a 2-pixel ring in the theme's primary colour just inside `rect`.
void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius);

} // namespace dazz
