/*
 * Lays out an optional mark, a stretching label and a count in one row that acts like a button for
 * mouse and keyboard. Clicks and keys only emit clicked(); the selected state changes solely
 * through setSelected(), so whoever listens decides what a click means. The look hangs on dynamic
 * properties that the style sheet can match.
 */
#include "widgets/desktop_filter_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

#include "styles/style_properties.h"
#include "widgets/elided_label.h"

namespace dazz {

DesktopFilterRow::DesktopFilterRow(QWidget *mark, QWidget *parent)
    : QWidget(parent)
    // labels may be the names of synced tags: plain text, cut with an ellipsis
    , m_label(new ElidedLabel(this))
    , m_count(new QLabel(this))
{
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("filterRow", true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextRole(m_label, TextRole::BodySmall);
    setFontWeight(m_label, 500);
    setTone(m_label, Tone::Muted);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setTextFormat(Qt::PlainText);
    setTextRole(m_count, TextRole::LabelSmall);
    setTone(m_count, Tone::Outline);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(0);
    if (mark) {
        mark->setParent(this);
        layout->addWidget(mark, 0, Qt::AlignVCenter);
        layout->addSpacing(9);
    }
    layout->addWidget(m_label, 1);
    layout->addWidget(m_count);
}

void DesktopFilterRow::setLabel(const QString &label)
{
    // one line cut with an ellipsis: the sidebar is narrow and German titles are long
    m_label->setText(label);
    m_label->setMinimumWidth(0);
    // Ignored drops the text's width from the layout's demands, so a long label is cut rather than
    // widening the row.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(label);
}

QString DesktopFilterRow::label() const
{
    return m_label->text();
}

void DesktopFilterRow::setCount(int count)
{
    m_countValue = count;
    m_count->setText(QString::number(count));
}

void DesktopFilterRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setProperty("selected", selected);
    setTone(m_label, selected ? Tone::OnSurface : Tone::Muted);
    // Qt does not re-evaluate property selectors when a property changes; polishing again applies
    // the rules for the new "selected" value.
    style()->unpolish(this);
    style()->polish(this);
}

void DesktopFilterRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row does not count, so a press can be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void DesktopFilterRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace dazz
