#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "models/project.h"
#include "utils/subscription.h"

namespace dazz {

class Clock;
class ElapsedTimeBuilder;
class InspectorCard;
class LocaleService;
class RunningTimerCubit;
class SessionActions;
class SessionBars;

// The overview's sessions card: the kit's last sessions as bars (with the running session's
// time so far, redrawn each second while this kit's timer runs), then adding past time and
// the way to the whole log. Hidden for wishlist kits. Follows the timer; UI thread.
class InspectorSessionsCard final : public QWidget
{
    Q_OBJECT
public:
    // The timer and the clock outlive the card.
    InspectorSessionsCard(RunningTimerCubit &timer,
                          Clock &clock,
                          LocaleService &locale,
                          std::function<void()> addPastTime,
                          std::function<void()> viewLog,
                          QWidget *parent = nullptr);
    ~InspectorSessionsCard() override;

    void render(const Project &kit);

    InspectorCard *card() const { return m_card; }

    SessionBars *bars() const { return m_bars; }

    SessionActions *actions() const { return m_actions; }

private:
    void renderSessions();

    RunningTimerCubit &m_timer;
    LocaleService &m_locale;
    std::optional<Project> m_kit;
    InspectorCard *m_card;
    SessionBars *m_bars;
    SessionActions *m_actions;
    ElapsedTimeBuilder *m_live;
    Subscription m_timerSubscription;
};

} // namespace dazz
