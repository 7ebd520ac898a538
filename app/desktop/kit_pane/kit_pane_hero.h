#pragma once

#include <functional>
#include <memory>

#include <QPushButton>
#include <QWidget>

#include "models/project.h"
#include "utils/subscription.h"

class QLabel;
class QToolButton;

namespace dazz {

class AppLocalizations;
class BlurredFillImage;
class Clock;
class PhotoImageCache;
class RunningTimerCubit;
class TimerHandle;

// The header's start/pause/resume button for a collection kit over the app's one timer. The
// time it shows ticks each second only while this kit's timer runs. UI thread.
class InspectorTimerButton final : public QPushButton
{
    Q_OBJECT
public:
    // The timer and the clock must outlive the button.
    InspectorTimerButton(RunningTimerCubit &timer,
                         Clock &clock,
                         std::function<const AppLocalizations &()> l10n,
                         QWidget *parent = nullptr);
    ~InspectorTimerButton() override;

    void setProjectId(const QString &projectId);
    void render();

private:
    void press();

    RunningTimerCubit &m_timer;
    Clock &m_clock;
    std::function<const AppLocalizations &()> m_l10n;
    QString m_projectId;
    Subscription m_subscription;
    std::unique_ptr<TimerHandle> m_tick;
};

// The inspector's 230-px header: the picture area under a dark gradient, the close button,
// and along the bottom the status, name and summary beside the timer and Edit buttons.
// UI thread.
class InspectorHero final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> edit; // empty: no Edit button
    };

    // `timerButton` (owned from here on) stands before Edit for collection kits. Without a
    // picture cache the picture area stays plain.
    InspectorHero(Actions actions,
                  InspectorTimerButton *timerButton,
                  PhotoImageCache *pictures,
                  QWidget *parent = nullptr);

    void render(const AppLocalizations &l10n, const Project &project);

    QLabel *nameLabel() const { return m_name; }

    QLabel *metaLabel() const { return m_meta; }

    QLabel *statusBadge() const { return m_status; }

    InspectorTimerButton *timerButton() const { return m_timer; }

    QPushButton *editButton() const { return m_edit; }

    QToolButton *closeButton() const { return m_close; }

    // The kit's picture, or null without a picture cache.
    BlurredFillImage *picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Actions m_actions;
    PhotoImageCache *m_pictures;
    bool m_pressed = false;
    BlurredFillImage *m_picture = nullptr;
    QWidget *m_shade;
    QToolButton *m_close;
    QLabel *m_status;
    QLabel *m_name;
    QLabel *m_meta;
    InspectorTimerButton *m_timer;
    QPushButton *m_edit;
};

} // namespace dazz
