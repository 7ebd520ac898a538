#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>

namespace dazz {

// The box `text` takes when wrapped at word boundaries to `width` pixels, from (0, 0); one line
// while it fits. For widgets that paint their own wrapped text and report its height.
inline QRect wrappedTextRect(const QFontMetrics &metrics, int width, const QString &text)
{
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
}

} // namespace dazz
