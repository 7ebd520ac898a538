/*
 * Draws logged sessions as a row of bars, with an optional running session as the last one, and
 * lays out the two buttons that go with them. setSessions() turns durations into height fractions
 * and tooltips that share one index, and painting, hit testing and the pulse all take their
 * geometry from barRect(). The pulse runs only while there is a live session and the widget is
 * visible. The buttons stand side by side or stacked, decided again on each resize and text
 * change.
 */
#include "desktop/projects/session_bars.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/formatting_helpers.h"
#include "models/labels/project_labels.h"
#include "models/time_log_layout.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/elapsed_time.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kBarGap = 7;
constexpr double kFaint = 0.45;
} // namespace

SessionBars::SessionBars(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(u"sessionBars"_s);
    setFixedHeight(kHeight);
    // the running session's bar pulses like the timer's dot
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(2.0);
    m_animation->setDuration(2000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pulse = PulsingDot::pulseAt(value.toDouble());
        // Only the last bar is repainted: the animation runs only with a live session, and
        // setSessions() appends that one last.
        if (!m_fractions.isEmpty())
            update(barRect(int(m_fractions.size()) - 1));
    });
}

void SessionBars::setSlots(int slots)
{
    m_slots = std::max(1, slots);
    update();
}

void SessionBars::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followPulse();
}

void SessionBars::hideEvent(QHideEvent *event)
{
    // Stopped directly because followPulse() asks isVisible(), which remains true when a hide
    // event comes from minimising the window.
    m_animation->stop();
    QWidget::hideEvent(event);
}

void SessionBars::followPulse()
{
    if (m_live && isVisible()) {
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
    } else {
        m_animation->stop();
        // Back to full opacity, so a bar is not left at whatever strength the pulse had when it
        // stopped.
        m_pulse = 1;
    }
}

// The order of `sessions` is the order of the bars from left to right. Each duration is appended
// together with its tip, which keeps m_tips aligned with the fractions that event() looks up.
void SessionBars::setSessions(const QList<WorkLogRecord> &sessions, std::optional<Duration> live)
{
    QList<Duration> entries;
    m_tips.clear();
    for (const WorkLogRecord &session : sessions) {
        entries.append(session.duration());
        // English month names in every language, like the work log's other dates
        const QString day = QLocale::c().toString(session.timeStarted().toQDateTime().date(),
                                                  QStringView(kDatePattern));
        m_tips.append(day + u" · "_s + loggedTimeLabel(session.duration()));
    }
    m_live = live.has_value();
    if (live) {
        entries.append(*live);
        m_tips.append(currentLocalizations().timerRunning() + u" · "_s + loggedTimeLabel(*live));
    }
    m_fractions = sessionBarFractions(entries);
    followPulse();
    update();
}

QRect SessionBars::barRect(int index) const
{
    const auto count = int(m_fractions.size());
    if (count == 0 || index < 0 || index >= count)
        return {};
    // More sessions than slots narrow the bars instead of running past the edge; fewer leave empty
    // room on the right. At a width of 193 with 5 slots, the four gaps take 28, each bar is 33
    // wide, and the bars start at 0, 40 and 80.
    const int slots = std::max(count, m_slots);
    const double width = (this->width() - kBarGap * (slots - 1)) / double(slots);
    const int height = int(std::round(kHeight * m_fractions[index]));
    const int left = int(std::round(index * (width + kBarGap)));
    return {left, kHeight - height, int(width), height};
}

bool SessionBars::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < m_fractions.size(); ++i) {
            const QRect bar = barRect(i);
            // Tests the full height of the column, so a very short bar can still be hovered. Over
            // a gap or an empty slot the loop finds nothing and any open tooltip is hidden.
            if (QRect(bar.left(), 0, bar.width(), kHeight).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_tips.value(i), this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void SessionBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = appliedTheme().colors.primary;
    for (int i = 0; i < m_fractions.size(); ++i) {
        QColor fill = primary;
        // The last bar stands out. With three logged sessions the first two are faint and the
        // third is solid; once a timer runs, all three are faint and the fourth pulses.
        if (i + 1 < m_fractions.size())
            fill.setAlphaF(float(kFaint));
        else if (m_live)
            fill.setAlphaF(float(m_pulse));
        QPainterPath path;
        path.addRoundedRect(barRect(i), 3, 3);
        painter.fillPath(path, fill);
    }
}

SessionActions::SessionActions(std::function<void()> addPastTime,
                               std::function<void()> viewLog,
                               QWidget *parent)
    : QWidget(parent)
    , m_add(new QPushButton(this))
    , m_view(new QPushButton(this))
{
    setObjectName(u"sessionActions"_s);
    m_add->setObjectName(u"sessionsAddPastTime"_s);
    m_view->setObjectName(u"sessionsViewLog"_s);
    for (QPushButton *button : {m_add, m_view}) {
        button->setProperty("compact", true);
        setButtonVariant(button, ButtonVariant::Outlined);
    }
    m_add->setIcon(icon(u"add"_s, Tone::Primary, 16));
    connect(m_add, &QPushButton::clicked, this, [run = std::move(addPastTime)] {
        // Either callback may be empty, and calling an empty std::function throws.
        if (run)
            run();
    });
    connect(m_view, &QPushButton::clicked, this, [run = std::move(viewLog)] {
        if (run)
            run();
    });
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    // Comes after the grid is installed, because render() ends in arrange(), which casts layout()
    // to it.
    render();
}

void SessionActions::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    m_add->setText(l10n.addHours());
    m_view->setText(l10n.viewLog());
    // New texts can have other widths, so the choice between one row and two is made again.
    arrange();
}

void SessionActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void SessionActions::arrange()
{
    const QFontMetrics metrics(m_add->font());
    const bool side = sessionActionsSideBySide(width(),
                                               metrics.horizontalAdvance(m_add->text()),
                                               metrics.horizontalAdvance(m_view->text()));
    auto *grid = static_cast<QGridLayout *>(layout());
    // Most resizes stop here, including one caused by the rearrangement itself. The count lets the
    // first call through, when the grid is still empty and m_sideBySide may already equal `side`.
    if (side == m_sideBySide && grid->count() == 2)
        return;
    m_sideBySide = side;
    // Both buttons are taken out before being placed again, so the grid holds exactly the two
    // items that the check above expects.
    grid->removeWidget(m_add);
    grid->removeWidget(m_view);
    grid->addWidget(m_add, 0, 0);
    grid->addWidget(m_view, side ? 0 : 1, side ? 1 : 0);
}

} // namespace dazz
