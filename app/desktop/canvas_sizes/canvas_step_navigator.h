#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;
class QVariantAnimation;

namespace dazz {

// The canvas sizes dialog's own navigator: named steps pushed, popped or replaced, the top
// one shown. A change fades a snapshot of the old step out over 150 ms (a picture, so no
// opacity effect sits on live drills). A step shown again gets the focus back where it was
// when the next one went over it. Owns its steps; UI thread.
class CanvasStepNavigator final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFadeMs = 150;

    explicit CanvasStepNavigator(QWidget *parent = nullptr);

    void push(const QString &name, QWidget *step);
    // False when only the first step is left.
    bool pop();
    void replaceAll(const QString &name, QWidget *step);

    bool canPop() const { return m_steps.size() > 1; }

    QStringList names() const;
    QWidget *top() const;

    // The navigator holding `widget`, or null.
    static CanvasStepNavigator *of(const QWidget *widget);

Q_SIGNALS:
    void changed();

private:
    struct Step
    {
        QString name;
        QPointer<QWidget> widget;
        QPointer<QWidget> focus; // what had the focus when a step went over this one
    };

    void fadeFrom(QWidget *old);
    void showTop();

    QStackedLayout *m_stack;
    QList<Step> m_steps;
    QWidget *m_snapshot;
    QVariantAnimation *m_fade;
};

} // namespace dazz
