#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QLabel>
#include <QObject>
#include <QWidget>

#include "models/date_time.h"
#include "models/project.h"
#include "models/running_timer_state.h"
#include "utils/subscription.h"

class QVariantAnimation;

namespace dazz {

class Clock;
class RunningTimerCubit;
class TimerHandle;

// Rebuilds through `build` with the time elapsed since its start, at once and then on every
// whole second of that elapsed time; one pending tick at a time, none without a start.
// UI thread.
class ElapsedTimeBuilder final : public QObject
{
    Q_OBJECT
public:
    ElapsedTimeBuilder(Clock &clock,
                       std::function<void(Duration)> build,
                       QObject *parent = nullptr);
    ~ElapsedTimeBuilder() override;

    // None cancels the pending tick.
    void setStart(std::optional<LocalDateTime> start);

    // Now minus the start, zero when negative or without a start.
    Duration elapsed() const;

    // When the next whole second of `elapsed` falls: 1 to 1000 ms away.
    static std::chrono::milliseconds untilNextSecond(Duration elapsed);

private:
    void tick();

    Clock &m_clock;
    std::function<void(Duration)> m_build;
    std::optional<LocalDateTime> m_start;
    std::unique_ptr<TimerHandle> m_pending;
};

using DurationFormatter = std::function<QString(Duration)>;

// A stopwatch text: `format(offset + elapsed)` ticking each second, or, with a stop instant,
// the fixed `format(offset + stop - start)`. UI thread.
class ElapsedTimerDisplay final : public QLabel
{
    Q_OBJECT
public:
    ElapsedTimerDisplay(Clock &clock, DurationFormatter format, QWidget *parent = nullptr);

    void showTime(std::optional<LocalDateTime> start,
                  std::optional<LocalDateTime> stop = std::nullopt,
                  Duration offset = Duration(0));

private:
    DurationFormatter m_format;
    Duration m_offset{0};
    ElapsedTimeBuilder m_builder;
};

// A round dot of `colour` whose opacity pulses between 0.4 and 1 once a second, with a soft
// glow. UI thread.
class PulsingDot final : public QWidget
{
    Q_OBJECT
public:
    PulsingDot(int diameter, QWidget *parent = nullptr);

    void setColor(const QColor &color);

    double pulse() const { return m_pulse; }

    // The pulse value between 0.4 and 1 at `t` seconds into a 2-second cycle, eased.
    static double pulseAt(double t);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    double m_pulse = 1;
    QVariantAnimation *m_animation;
};

// The state of the timer of one kit, `projectId`: running gives its state, anything else
// (idle, paused, another kit) none.
std::optional<RunningTimerRunning> watchedProjectTimer(const RunningTimerState &state,
                                                       const QString &projectId);

// A kit's logged total as its stopwatch counts it: the time logged, and while the kit's timer
// runs the instant from which the running stretch adds to it.
struct LiveLoggedTotal
{
    Duration logged{0};
    std::optional<LocalDateTime> runningSince;

    bool hasTime() const { return runningSince.has_value() || logged > Duration(0); }

    bool operator==(const LiveLoggedTotal &) const = default;
};

LiveLoggedTotal liveLoggedTotalOf(const RunningTimerState &state, const Project &project);

// A kit's logged total, growing while its timer runs. UI thread.
class LiveLoggedTime final : public QWidget
{
    Q_OBJECT
public:
    LiveLoggedTime(RunningTimerCubit &timer, Clock &clock, QWidget *parent = nullptr);

    void setProject(const Project &project);

    // A kit whose timer runs or that has time logged.
    static bool hasTime(const RunningTimerState &state, const Project &project);

    QLabel *label() const { return m_display; }

private:
    void render();

    RunningTimerCubit &m_timer;
    ElapsedTimerDisplay *m_display;
    std::optional<Project> m_project;
    std::optional<RunningTimerRunning> m_watched;
    Subscription m_subscription;
};

} // namespace dazz
