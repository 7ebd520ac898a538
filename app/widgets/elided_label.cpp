/*
 * Paints its own text, cut to the width it has at that moment, and lets a layout make it narrower
 * than the text.
 */
#include "widgets/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace dazz {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // The painting draws characters as they stand, so the size hints must not treat them as markup
    // either.
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // QLabel's own minimum width would follow the text and stop the shrinking.
    return {1, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QRect box = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, box.width());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(box, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace dazz
