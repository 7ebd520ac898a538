#pragma once

#include <functional>

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "desktop/kit_pane/kit_pane_model.h"
#include "utils/subscription.h"
#include "widgets/elapsed_time.h"

namespace dazz {

class AppLocalizations;
class Clock;
class RunningTimerCubit;

// One tab of the strip: label, optional badge, a primary underline when selected.
class InspectorTabButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit InspectorTabButton(QWidget *parent = nullptr);

    void setBadge(const QString &badge);

    const QString &badge() const { return m_badge; }

    void setSelected(bool selected);

    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    QFont badgeFont() const;

    QString m_badge;
    bool m_selected = false;
};

// The tabs offered for the kit, in order; the time tab's badge counts the kit's running timer
// each second. UI thread.
class InspectorTabStrip final : public QWidget
{
    Q_OBJECT
public:
    InspectorTabStrip(RunningTimerCubit &timer,
                      Clock &clock,
                      std::function<void(InspectorTab)> select,
                      QWidget *parent = nullptr);

    void render(const AppLocalizations &l10n,
                const Project &project,
                const QList<InspectorTab> &offered,
                InspectorTab shown);

    // The button of a tab, or null when it is not offered.
    InspectorTabButton *button(InspectorTab tab) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void renderTimeBadge();

    RunningTimerCubit &m_timer;
    std::function<void(InspectorTab)> m_select;
    QList<std::pair<InspectorTab, InspectorTabButton *>> m_buttons;
    std::optional<Project> m_project;
    LiveLoggedTotal m_live;
    ElapsedTimeBuilder m_timeBadge;
    Subscription m_timerSubscription;
};

} // namespace dazz
