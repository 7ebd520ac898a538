/*
 * Draws a week of logged hours as bars over a labelled grid and moves the bars from their old
 * heights to the new ones when the data changes. setData records the heights on screen, swaps the
 * data and starts the animation; its ticks only ask for a repaint, and paintEvent gets the heights
 * of the moment from shownShares. Heights are kept as shares of the scale's top, so they do not
 * depend on the widget's size. plotRect and barArea serve both painting and tooltips.
 */
#include "desktop/projects/weekly_hours_chart.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "models/labels/formatting_helpers.h"
#include "models/time_log_layout.h"
#include "styles/desktop_theme.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kTitleHeight = 24;
constexpr int kTitleGap = 16;
// Includes the day labels underneath, so the plot itself is 160 - 30 = 130 high.
constexpr int kChartHeight = 160;
constexpr int kLeftLabels = 32;
constexpr int kBottomLabels = 30;
constexpr int kBarWidth = 24;
constexpr int kDays = 7;
constexpr int kMotionMs = 150;

QColor accent()
{
    return weeklyChartAccent(appliedTheme().colors.brightness);
}

QColor secondaryText()
{
    return appliedTheme().colors.onSurfaceVariant;
}

} // namespace

WeeklyHoursChart::WeeklyHoursChart(QWidget *parent)
    : QWidget(parent)
    , m_motion(new QVariantAnimation(this))
{
    setObjectName(u"weeklyHoursChart"_s);
    m_motion->setDuration(kMotionMs);
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setMouseTracking(true);
    setMinimumHeight(kTitleHeight + kTitleGap + kChartHeight);
}

QSize WeeklyHoursChart::sizeHint() const
{
    return {320, kTitleHeight + kTitleGap + kChartHeight};
}

void WeeklyHoursChart::setData(const WeeklyChartData &data)
{
    // Setting the same data again must not restart the motion.
    if (data == m_data)
        return;
    // Has to come before m_data changes, as shownShares reads it. In the middle of a motion this
    // gives the heights on screen, so the bars go on from there without a jump.
    m_fromShares = shownShares();
    m_data = data;
    // start() does nothing on an animation that is already running; stopping it first makes it
    // begin again at 0.
    m_motion->stop();
    m_motion->start();
    update();
}

QList<double> WeeklyHoursChart::targetShares() const
{
    const WeeklyChartScale scale = weeklyChartScale(m_data.maxHours);
    QList<double> shares;
    // With a scale top of 4, a day of 3 hours gives 0.75. The clamp keeps a day above the top
    // inside the plot.
    for (const DailyHoursData &day : m_data.days)
        shares.append(std::clamp(day.hoursDecimal() / scale.top, 0.0, 1.0));
    return shares;
}

// Blends from the recorded shares to the targets: from 0.2 to 0.6 at half time is 0.4. A day
// without a recorded share, as with the first data, grows from 0.
QList<double> WeeklyHoursChart::shownShares() const
{
    QList<double> shares = targetShares();
    if (m_motion->state() != QAbstractAnimation::Running)
        return shares;
    const double t = m_motion->currentValue().toDouble();
    for (qsizetype i = 0; i < shares.size(); ++i) {
        const double from = m_fromShares.value(i, 0.0);
        shares[i] = from + (shares[i] - from) * t;
    }
    return shares;
}

QRect WeeklyHoursChart::plotRect() const
{
    const int top = kTitleHeight + kTitleGap;
    return {kLeftLabels, top, std::max(0, width() - kLeftLabels), kChartHeight - kBottomLabels};
}

// The plot is cut into seven equal slots with a bar in the middle of each. In a widget 312 wide
// the plot is 280 and a slot 40, so the first bar is centred at 32 + 20 = 52 and starts at 40. The
// area is the full height of the plot, not the bar's own.
QRect WeeklyHoursChart::barArea(int index) const
{
    const QRect plot = plotRect();
    const double slot = plot.width() / double(kDays);
    const int centre = plot.left() + int(slot * (index + 0.5));
    return {centre - kBarWidth / 2, plot.top(), kBarWidth, plot.height()};
}

QStringList WeeklyHoursChart::scaleLabels() const
{
    const WeeklyChartScale scale = weeklyChartScale(m_data.maxHours);
    QStringList labels;
    // Starts at the first step because the zero line has no label, as in paintEvent. The step must
    // be above 0 for the loop to end.
    for (int value = scale.step; value <= scale.top; value += scale.step)
        labels.append(QString::number(value) + currentLocalizations().hoursAbbreviationShort());
    return labels;
}

// The whole column answers, so a day with a short bar or none can still be pointed at.
QString WeeklyHoursChart::toolTipAt(const QPoint &point) const
{
    for (int i = 0; i < m_data.days.size() && i < kDays; ++i) {
        if (barArea(i).contains(point))
            return weeklyBarTooltip(m_data.days[i].duration);
    }
    return {};
}

bool WeeklyHoursChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void WeeklyHoursChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppLocalizations &l10n = currentLocalizations();
    const QColor ink = appliedTheme().colors.onSurface;

    painter.setFont(sizedFont(font(), 16, QFont::Bold));
    painter.setPen(ink);
    const QRect title(0, 0, width(), kTitleHeight);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, l10n.lastSevenDays());
    painter.setFont(sizedFont(font(), 14, QFont::Medium));
    painter.setPen(secondaryText());
    painter.drawText(
        title, Qt::AlignRight | Qt::AlignVCenter, formattedHoursDuration(m_data.total));

    const QRect plot = plotRect();
    const WeeklyChartScale scale = weeklyChartScale(m_data.maxHours);
    const QColor grid = appliedTheme().colors.outlineVariant;
    painter.setFont(sizedFont(font(), 10, QFont::Normal));
    for (int value = 0; value <= scale.top; value += scale.step) {
        // Counted up from the plot's bottom: with the bottom at 169, a height of 130 and a top of
        // 4, the line for 2 is at 169 - 65 = 104.
        const int y = plot.bottom() - int(plot.height() * double(value) / scale.top);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(plot.left(), y, plot.right(), y);
        if (value == 0)
            continue;
        painter.setPen(secondaryText());
        painter.drawText(QRect(0, y - 8, kLeftLabels - 4, 16),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value) + l10n.hoursAbbreviationShort());
    }
    QColor track = appliedTheme().colors.outline;
    track.setAlphaF(0.25F);
    const QList<double> shares = shownShares();
    for (int i = 0; i < m_data.days.size() && i < kDays; ++i) {
        const DailyHoursData &day = m_data.days[i];
        const QRect area = barArea(i);
        // an empty week shows no tracks: grey bars up to the 2 h line read as time logged
        if (m_data.maxHours > 0) {
            QPainterPath background;
            background.addRoundedRect(area, 4, 4);
            painter.fillPath(background, track);
        }
        const double share = shares.value(i);
        // Rounded down: a share of 0.75 of 130 gives 97 pixels, and a share worth less than one
        // pixel draws no bar.
        const int height = int(area.height() * share);
        if (height > 0) {
            QColor fill = accent();
            if (!day.isToday)
                fill.setAlphaF(0.6F);
            QPainterPath bar;
            // The + 1 makes the bar end on the area's last row: with the bottom at 169, a height
            // of 97 covers rows 73 to 169.
            bar.addRoundedRect(
                QRect(area.left(), area.bottom() - height + 1, area.width(), height), 4, 4);
            painter.fillPath(bar, fill);
        }
        painter.setFont(sizedFont(font(), 12, day.isToday ? QFont::Bold : QFont::Normal));
        painter.setPen(day.isToday ? accent() : secondaryText());
        // The label's box is 48 wide, twice the bar, and centred on it. It takes 20 of the 30
        // pixels kept below the plot, starting 6 below its last row.
        painter.drawText(QRect(area.center().x() - 24, plot.bottom() + 6, 48, 20),
                         Qt::AlignCenter,
                         day.dayLabel);
    }
}

} // namespace dazz
