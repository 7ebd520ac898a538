#pragma once

#include <string>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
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

// The width a line edit gives the text it shows: its contents less the style's frame and
// padding, its text margins, the icons of its actions and the 2 px QLineEdit keeps on each side.
inline int textWidth(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    int width = contents.width() - edit.textMargins().left() - edit.textMargins().right() - 4;
    // the icons of the field's actions sit inside it, each with the style's margin
    const int iconMargin = edit.style()->pixelMetric(QStyle::PM_LineEditIconMargin, nullptr, &edit);
    for (const QWidget *side : edit.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (side->isVisibleTo(&edit) && side->inherits("QLineEditIconButton"))
            width -= side->width() + iconMargin;
    }
    return width;
}

// Whether the placeholder of `edit` shows cut short (QLineEdit elides it) once the field is
// empty; a field that holds text now would cut it as soon as it is cleared. Asked as QLineEdit
// asks: horizontalAdvance() rounds, so a hint a fraction of a pixel too wide would pass it.
inline bool isPlaceholderCutShort(const QLineEdit &edit)
{
    const QString hint = edit.placeholderText();
    return !hint.isEmpty()
           && edit.fontMetrics().elidedText(hint, Qt::ElideRight, textWidth(edit)) != hint;
}

// The visible labels, buttons and line edits under `root` that show their text cut, one line
// each; a line edit's is its placeholder. Labels that cut with an ellipsis on purpose (the app's
// eliding label) are left out, but for an empty date field's placeholder, which the field always
// shows whole.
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
        } else if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
            if (isPlaceholderCutShort(*edit))
                fault(edit, edit->placeholderText());
        }
    }
    return faults;
}

} // namespace dazz::test
