#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>

namespace dazz {

// The direction of the light on the sparkling drills, moved by the pointer; (0, 0) at rest.
// Owned by the close-up; UI thread. Emits changed() when the value changes.
class TiltLight final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QPointF value() const { return m_value; }

    // Points the light at the pointer (logical pixels in a surface of that size).
    void follow(QPointF pointer, QSizeF surface);
    void rest();

Q_SIGNALS:
    void changed();

private:
    void set(QPointF value);

    QPointF m_value;
};

} // namespace dazz
