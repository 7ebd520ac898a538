#pragma once

#include <QAbstractScrollArea>
#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QWidget>

namespace dazz {

namespace reading_order_detail {

inline bool takesTab(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

inline void collect(QWidget *widget, QList<QWidget *> &into);

inline void collectLayout(QLayout *layout, QList<QWidget *> &into)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *child = item->widget())
            collect(child, into);
        else if (QLayout *inner = item->layout())
            collectLayout(inner, into);
    }
}

inline void collect(QWidget *widget, QList<QWidget *> &into)
{
    if (auto *scroll = qobject_cast<QScrollArea *>(widget)) {
        if (QWidget *content = scroll->widget())
            collect(content, into);
        return;
    }
    // a control that draws its own parts (a line edit, a list view) is one stop
    if (takesTab(widget) && (!widget->layout() || qobject_cast<QAbstractScrollArea *>(widget))) {
        into.append(widget);
        return;
    }
    const qsizetype before = into.size();
    if (QLayout *layout = widget->layout()) {
        collectLayout(layout, into);
    } else {
        // a widget that places its children by hand: in the order it made them
        for (QObject *child : widget->children()) {
            if (auto *inner = qobject_cast<QWidget *>(child); inner && !inner->isWindow())
                collect(inner, into);
        }
    }
    // a control that lays out only pictures and texts is one stop too
    if (into.size() == before && takesTab(widget))
        into.append(widget);
}

} // namespace reading_order_detail

// The controls under `root` that Tab visits, in the order their layouts place them: each
// layout's items first to last (rows top to bottom, columns left to right), a scroll area's
// content where it stands, the children of a widget without a layout in the order it made them.
inline QList<QWidget *> readingOrderControls(QWidget *root)
{
    QList<QWidget *> controls;
    if (root && root->layout())
        reading_order_detail::collectLayout(root->layout(), controls);
    return controls;
}

// Chains Tab through readingOrderControls(root) in that order, so a form built field by field
// in whatever order its code made them still reads like the page. Call again after the form
// adds controls.
inline void chainTabInReadingOrder(QWidget *root)
{
    const QList<QWidget *> controls = readingOrderControls(root);
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

} // namespace dazz
