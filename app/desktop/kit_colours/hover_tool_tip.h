#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

namespace dazz {

// Shows a tooltip for the spot the pointer rests on, after 500 ms, on a widget that paints
// many items itself (a tile grid, a list view's viewport). The widget's own tooltip events
// are taken over. Owned by the widget; UI thread.
class HoverToolTip final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDelayMs = 500;

    // `textAt` gives the text for a point in the widget's coordinates; empty shows nothing.
    HoverToolTip(QWidget *widget, std::function<QString(const QPoint &)> textAt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();

    QWidget *m_widget;
    std::function<QString(const QPoint &)> m_textAt;
    QTimer m_timer;
    QPoint m_at;
};

} // namespace dazz
