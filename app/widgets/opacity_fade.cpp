/*
 * Fades a widget by driving a graphics opacity effect from an animation, and builds on that a
 * short-lived label that shows a picture while it disappears.
 */
#include "widgets/opacity_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace dazz {

void fadeOpacity(QWidget *target,
                 std::chrono::milliseconds duration,
                 double from,
                 double to,
                 std::function<void()> done)
{
    auto *effect = new QGraphicsOpacityEffect(target);
    effect->setOpacity(from);
    // The widget takes ownership of the effect and deletes the one it had, so a new fade replaces
    // the old effect.
    target->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(target);
    animation->setObjectName(u"opacityFade"_s);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The effect is the connection's context: once it is deleted, a still running animation no
    // longer reaches it.
    QObject::connect(animation,
                     &QVariantAnimation::valueChanged,
                     effect,
                     [effect](const QVariant &value) { effect->setOpacity(value.toReal()); });
    if (done)
        QObject::connect(animation, &QVariantAnimation::finished, target, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *fadeOutPicture(const QPixmap &picture,
                        QWidget *host,
                        const QRect &area,
                        std::chrono::milliseconds duration,
                        const QString &name)
{
    auto *shown = new QLabel(host);
    shown->setObjectName(name);
    shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    shown->setFocusPolicy(Qt::NoFocus);
    shown->setPixmap(picture);
    shown->setGeometry(area);
    shown->show();
    shown->raise();
    // `deleteLater()` rather than a direct delete, because this runs inside a signal of the
    // label's own child animation.
    fadeOpacity(shown, duration, 1.0, 0.0, [shown] { shown->deleteLater(); });
    return shown;
}

} // namespace dazz
