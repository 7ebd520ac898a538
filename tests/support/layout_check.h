#pragma once

#include <string>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace dazz::test {

// How a widget is named in a layout fault: its class and object name, and its parent's.
inline QString layoutName(const QWidget *widget)
{
    const QString name =
        widget->objectName().isEmpty() ? QStringLiteral("(unnamed)") : widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + name;
}

// The visible widgets under `root` that lie, even in part, outside their visible parent:
// what the user can neither see nor reach. A scroll area's content may scroll, but not where
// the area has that scroll bar switched off.
// One line per fault, naming the widget, its parent and both rectangles.
inline QStringList layoutFaults(const QWidget &root)
{
    QStringList faults;
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&root) || widget->size().isEmpty())
            continue;
        const QWidget *parent = widget->parentWidget();
        if (!parent || parent->size().isEmpty())
            continue;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            area && area->viewport() == parent) {
            // content that scrolls is reachable; one wider or taller than a scroll area that
            // does not scroll that way is cut off
            const bool cutAcross = area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                                   && widget->width() > parent->width() + 1;
            const bool cutDown = area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                                 && widget->height() > parent->height() + 1;
            if (!cutAcross && !cutDown)
                continue;
        }
        // a pixel of rounding is no fault
        if (parent->rect().adjusted(-1, -1, 1, 1).contains(widget->geometry()))
            continue;
        const QRect g = widget->geometry();
        faults.append(QStringLiteral("%1 at %2,%3 %4x%5 outside %6 %7x%8")
                          .arg(layoutName(widget))
                          .arg(g.x())
                          .arg(g.y())
                          .arg(g.width())
                          .arg(g.height())
                          .arg(layoutName(parent))
                          .arg(parent->width())
                          .arg(parent->height()));
    }
    return faults;
}

// The faults of layoutFaults, one to a line, as a test prints them; empty when none.
inline std::string layoutFaultReport(const QWidget &root)
{
    return layoutFaults(root).join(u'\n').toStdString();
}

// Whether `label` is too narrow for its one-line text (it shows cut or elided).
inline bool isCutShort(const QLabel &label)
{
    if (label.wordWrap() || label.text().isEmpty())
        return false;
    return label.fontMetrics().horizontalAdvance(label.text()) > label.contentsRect().width();
}

// Whether `button`, a plain push or tool button with a text, is narrower than that text needs.
inline bool isCutShort(const QAbstractButton &button)
{
    const QByteArray kind = button.metaObject()->className();
    if (button.text().isEmpty() || (kind != "QPushButton" && kind != "QToolButton"))
        return false;
    return button.width() + 1 < button.minimumSizeHint().width();
}

// The visible labels and buttons under `root` that show their text cut, one line each. Labels that
// cut with an ellipsis on purpose (the app's eliding label) are left out, but for an empty date
// field's placeholder, which the field always shows whole.
inline QStringList textFaults(const QWidget &root)
{
    QStringList faults;
    const auto fault = [&faults](const QWidget *widget, const QString &text) {
        faults.append(QStringLiteral("%1 cuts \"%2\" at %3 px")
                          .arg(layoutName(widget), text)
                          .arg(widget->width()));
    };
    for (const QWidget *widget : root.findChildren<QWidget *>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&root) || widget->size().isEmpty())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const bool eliding = label->inherits("dazz::ElidedLabel");
            if (eliding && label->objectName() != QStringLiteral("dateText"))
                continue;
            if (label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && label->text().contains(u'<')))
                continue;
            if (isCutShort(*label))
                fault(label, label->text());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            if (isCutShort(*button))
                fault(button, button->text());
        }
    }
    return faults;
}

} // namespace dazz::test
