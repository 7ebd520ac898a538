/*
 * Keeps a list of named steps beside a stacked layout and fades between them by painting a grabbed
 * picture of the old step above the new one. push, pop and replaceAll share one order: fadeFrom
 * takes the picture while the old step is still visible, showTop then switches the layout, sets
 * the focus and emits changed, and steps that left are removed last. The last list entry is the
 * step on show, so the list must be updated before showTop runs.
 */
#include "desktop/canvas_sizes/canvas_step_navigator.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace dazz {

namespace {

// The picture of the step that left, fading out over the new one.
class Snapshot final : public QWidget
{
public:
    explicit Snapshot(QWidget *parent)
        : QWidget(parent)
    {
        // Clicks during the fade go through to the new step below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void setPicture(QPixmap picture)
    {
        m_picture = std::move(picture);
        // A finished fade leaves the opacity at 0, so the new picture has to start from 1 again.
        m_opacity = 1;
    }

    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1;
};

} // namespace

CanvasStepNavigator::CanvasStepNavigator(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_snapshot(new Snapshot(this))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("canvasStepNavigator"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    // The curve is linear by default: after 75 of the 150 ms the snapshot is painted at opacity
    // 0.5.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        static_cast<Snapshot *>(m_snapshot)->setOpacity(value.toDouble());
    });
    connect(m_fade, &QVariantAnimation::finished, m_snapshot, &QWidget::hide);
}

CanvasStepNavigator *CanvasStepNavigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<CanvasStepNavigator *>(w))
            return navigator;
    }
    return nullptr;
}

QStringList CanvasStepNavigator::names() const
{
    QStringList names;
    for (const Step &step : m_steps)
        names.append(step.name);
    return names;
}

QWidget *CanvasStepNavigator::top() const
{
    return m_steps.isEmpty() ? nullptr : m_steps.last().widget.data();
}

void CanvasStepNavigator::push(const QString &name, QWidget *step)
{
    QWidget *old = top();
    QWidget *focus = QApplication::focusWidget();
    // Noted before showTop hides the old step, which takes the focus away from it. isAncestorOf is
    // false for the step itself, so a step that held the focus directly records nothing and
    // showTop focuses it anyway.
    if (old && focus && old->isAncestorOf(focus))
        m_steps.last().focus = focus;
    m_steps.append({name, step, {}});
    m_stack->addWidget(step);
    fadeFrom(old);
    showTop();
}

bool CanvasStepNavigator::pop()
{
    if (!canPop())
        return false;
    QWidget *old = top();
    m_steps.removeLast();
    fadeFrom(old);
    showTop();
    // Null if the step was already deleted elsewhere. deleteLater lets a handler inside the old
    // step that called pop return first.
    if (old) {
        m_stack->removeWidget(old);
        old->deleteLater();
    }
    return true;
}

void CanvasStepNavigator::replaceAll(const QString &name, QWidget *step)
{
    QWidget *old = top();
    fadeFrom(old);
    const QList<Step> gone = m_steps;
    m_steps = {{name, step, {}}};
    m_stack->addWidget(step);
    showTop();
    for (const Step &left : gone) {
        if (left.widget) {
            m_stack->removeWidget(left.widget);
            left.widget->deleteLater();
        }
    }
}

void CanvasStepNavigator::fadeFrom(QWidget *old)
{
    if (!old || !old->isVisible() || old->size().isEmpty())
        return;
    auto *snapshot = static_cast<Snapshot *>(m_snapshot);
    snapshot->setPicture(old->grab());
    snapshot->setGeometry(rect());
    snapshot->show();
    snapshot->raise();
    // Stopping halfway does not emit finished, so a second change during a fade keeps the snapshot
    // shown and runs the full time again.
    m_fade->stop();
    m_fade->start();
}

void CanvasStepNavigator::showTop()
{
    if (QWidget *step = top()) {
        m_stack->setCurrentWidget(step);
        QWidget *back = m_steps.last().focus;
        // The remembered widget may have been deleted, hidden or disabled meanwhile; then the step
        // itself takes the focus. isVisible can only be true once the layout has switched to the
        // step.
        if (back && step->isAncestorOf(back) && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        else
            step->setFocus();
    }
    m_snapshot->raise();
    Q_EMIT changed();
}

} // namespace dazz
