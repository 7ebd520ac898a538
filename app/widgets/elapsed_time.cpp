/*
 * Drives stopwatch texts and a pulsing dot. A builder keeps one clock timer armed for the next
 * whole second and hands the elapsed time to a callback, which the timer display turns into text
 * after adding an offset. The logged-time widget listens to the running timer and restarts that
 * display only when the state of its own project changes. The dot is separate and runs on a Qt
 * animation while it is shown.
 */
#include "widgets/elapsed_time.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include "blocs/running_timer_cubit.h"
#include "models/labels/project_labels.h"
#include "utils/clock.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace dazz {

namespace {
constexpr double kLowestPulse = 0.4;
} // namespace

ElapsedTimeBuilder::ElapsedTimeBuilder(Clock &clock,
                                       std::function<void(Duration)> build,
                                       QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_build(std::move(build))
{}

ElapsedTimeBuilder::~ElapsedTimeBuilder() = default;

// C++ `%` keeps the sign, so the remainder is shifted into 0 to 999 first: 2300 ms leaves 700 to
// wait, and -300 ms leaves 300. An exact 2000 ms gives 1000 and not 0, so a tick cannot re-arm
// itself with no delay.
std::chrono::milliseconds ElapsedTimeBuilder::untilNextSecond(Duration elapsed)
{
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    const auto intoSecond = ((millis % 1000) + 1000) % 1000;
    return std::chrono::milliseconds(1000 - intoSecond);
}

Duration ElapsedTimeBuilder::elapsed() const
{
    if (!m_start)
        return Duration(0);
    // A start later than the clock's present time reads as zero, not as a negative duration.
    return std::max(Duration(0), LocalDateTime::now(m_clock) - *m_start);
}

void ElapsedTimeBuilder::setStart(std::optional<LocalDateTime> start)
{
    m_pending.reset();
    m_start = std::move(start);
    if (m_start)
        tick();
}

// The delay is worked out afresh from the elapsed time, so lateness does not add up: a tick that
// comes at 3.02 s waits 980 ms, not a full second.
void ElapsedTimeBuilder::tick()
{
    const Duration now = elapsed();
    // Armed before the callback, so that time spent in the callback does not delay the next tick,
    // and a callback that clears the start also drops this timer.
    m_pending = m_clock.startTimer(untilNextSecond(now), [this] { tick(); });
    m_build(now);
}

ElapsedTimerDisplay::ElapsedTimerDisplay(Clock &clock, DurationFormatter format, QWidget *parent)
    : QLabel(parent)
    , m_format(std::move(format))
    , m_builder(clock, [this](Duration elapsed) { setText(m_format(m_offset + elapsed)); })
{}

void ElapsedTimerDisplay::showTime(std::optional<LocalDateTime> start,
                                   std::optional<LocalDateTime> stop,
                                   Duration offset)
{
    // Stored before the builder starts, because its first tick runs at once and reads the offset.
    m_offset = offset;
    if (start && stop) {
        // Ticking has to end here, or a pending tick would overwrite the fixed text.
        m_builder.setStart(std::nullopt);
        setText(m_format(m_offset + std::max(Duration(0), *stop - *start)));
        return;
    }
    // Without a start the text is the offset alone, even if a stop was given.
    if (!start) {
        m_builder.setStart(std::nullopt);
        setText(m_format(m_offset));
        return;
    }
    m_builder.setStart(start);
}

PulsingDot::PulsingDot(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // room for the glow
    const int side = diameter + diameter / 3 * 2 + 2;
    // The integer division comes first: a diameter of 8 gives 8 + 2 * 2 + 2 = 14.
    setFixedSize(side, side);
    m_animation->setStartValue(0.0);
    // The value runs in seconds, 0 to 2 over 2000 ms, so it can go to `pulseAt` unchanged.
    m_animation->setEndValue(2.0);
    m_animation->setDuration(2000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pulse = pulseAt(value.toDouble());
        update();
    });
}

// Folds the cycle into a rise and a fall. At t = 1.5 the phase 1.5 folds to 0.5, easing leaves it
// at 0.5, and the result is 0.4 + 0.6 * 0.5 = 0.7. A negative t counts as 0.
double PulsingDot::pulseAt(double t)
{
    const double phase = std::fmod(std::max(0.0, t), 2.0);
    const double forth = phase <= 1 ? phase : 2 - phase;
    const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(forth);
    return kLowestPulse + (1 - kLowestPulse) * eased;
}

void PulsingDot::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void PulsingDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void PulsingDot::hideEvent(QHideEvent *event)
{
    // The animation loops without end, so it would keep running for a hidden dot.
    m_animation->stop();
    QWidget::hideEvent(event);
}

void PulsingDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double radius = m_diameter / 2.0;
    const double spread = m_diameter / 6.0;
    // The three parts of the radius add up to the diameter: for 12 they are 6 + 2 + 4. The inner
    // colour stop then falls at 6 / 12 = 0.5, the edge of the dot, and the glow fades from there
    // to nothing.
    QRadialGradient glow(centre, radius + spread + m_diameter / 3.0);
    QColor glowColor = m_color;
    glowColor.setAlphaF(static_cast<float>(m_pulse / 2));
    glow.setColorAt(radius / (radius + spread + m_diameter / 3.0), glowColor);
    glowColor.setAlphaF(0);
    glow.setColorAt(1, glowColor);
    painter.setBrush(glow);
    painter.drawEllipse(
        centre, radius + spread + m_diameter / 3.0, radius + spread + m_diameter / 3.0);
    QColor fill = m_color;
    fill.setAlphaF(static_cast<float>(m_pulse));
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
}

std::optional<RunningTimerRunning> watchedProjectTimer(const RunningTimerState &state,
                                                       const QString &projectId)
{
    const auto *running = std::get_if<RunningTimerRunning>(&state);
    if (running && running->projectId == projectId)
        return *running;
    return std::nullopt;
}

LiveLoggedTime::LiveLoggedTime(RunningTimerCubit &timer, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_timer(timer)
    , m_display(new ElapsedTimerDisplay(clock, loggedTimeLabel, this))
{
    m_display->setObjectName(u"liveLoggedTime"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_display);
    m_subscription = m_timer.listen([this](const RunningTimerState &state) {
        if (!m_project)
            return;
        // only this kit's timer matters here
        const auto watched =
            watchedProjectTimer(state, m_project->documentID().value_or(QString()));
        // Compared with what `render` last stored, so a state change that leaves this project's
        // timer as it was does not restart the ticking.
        if (watched != m_watched)
            render();
    });
}

LiveLoggedTotal liveLoggedTotalOf(const RunningTimerState &state, const Project &project)
{
    const auto watched = watchedProjectTimer(state, project.documentID().value_or(QString()));
    return {project.totalDurationSpentOnProject(),
            watched ? std::optional(watched->stretchStart()) : std::nullopt};
}

bool LiveLoggedTime::hasTime(const RunningTimerState &state, const Project &project)
{
    return liveLoggedTotalOf(state, project).hasTime();
}

void LiveLoggedTime::setProject(const Project &project)
{
    m_project = project;
    render();
}

void LiveLoggedTime::render()
{
    if (!m_project)
        return;
    m_watched = watchedProjectTimer(m_timer.state(), m_project->documentID().value_or(QString()));
    const LiveLoggedTotal live = liveLoggedTotalOf(m_timer.state(), *m_project);
    // The logged time is the offset under the running stretch: 40 minutes logged and a stretch
    // begun 5 minutes ago show as 45 minutes.
    m_display->showTime(live.runningSince, std::nullopt, live.logged);
}

} // namespace dazz
