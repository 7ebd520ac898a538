/*
 * Lets the user switch between one year and all time, and step through the years. A click only
 * works out the wanted period and hands it to the action; the shown period changes when the owner
 * answers with setControl. That call stores the period and year which the next click starts from,
 * so it has to run before clicks make sense. The painted widgets are local to this file and held
 * through base-class pointers, which setControl casts back to hand them their look.
 */
#include "desktop/stats/stats_period_control.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "desktop/stats/stats_blocks.h"
#include "l10n/app_localizations.h"
#include "styles/icons.h"
#include "widgets/flow_layout.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// One segment of the period switch: raised and in the main text colour while selected.
class Segment final : public QAbstractButton
{
public:
    explicit Segment(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true); // announced as a button with its selected state
        setCursor(Qt::PointingHandCursor);
    }

    StatsLook look;

    QSize sizeHint() const override
    {
        // Leaves 14 px on each side of the centred text. The width depends on the checked state,
        // because textFont is heavier for the selected segment.
        return {QFontMetrics(textFont()).horizontalAdvance(text()) + 28, 30};
    }

protected:
    // QAbstractButton would toggle the state here on a click, which could leave both segments
    // raised or neither.
    void nextCheckState() override {} // the control sets the state from the period

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 1 px inset makes room for the shadow, which is drawn 1 px lower and would otherwise
        // be cut off at the bottom edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (isChecked()) {
            QColor shadow = Qt::black;
            shadow.setAlphaF(0.12);
            painter.fillPath(statsRoundedPath(box.translated(0, 1), 6), shadow);
            painter.fillPath(statsRoundedPath(box, 6), look.surface);
        }
        painter.setFont(textFont());
        painter.setPen(isChecked() ? look.text : look.mutedText);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    // Used for both measuring and painting, so the hinted width fits the text as drawn.
    QFont textFont() const
    {
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(isChecked() ? QFont::Medium : QFont::Normal);
        return f;
    }
};

// A 34 × 34 chevron of the year stepper, grey while disabled.
class StepButton final : public QAbstractButton
{
public:
    StepButton(QString icon, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(std::move(icon))
    {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
    }

    StatsLook look;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        constexpr int kPeriodIconSide = 22;
        const QColor color = isEnabled() ? look.text : look.chartGrey;
        // Centres the icon: (34 − 22) / 2 leaves 6 px on each side.
        painter.drawPixmap((width() - kPeriodIconSide) / 2,
                           (height() - kPeriodIconSide) / 2,
                           iconPixmap(m_icon, color, kPeriodIconSide, devicePixelRatioF()));
    }

private:
    QString m_icon;
};

// The stepper's box: surface fill, a 1-px border, corners of 7.
class StepperBox final : public QWidget
{
public:
    explicit StepperBox(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(36);
    }

    StatsLook look;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-px pen on whole pixels, so the border is neither blurred
        // nor clipped.
        const QPainterPath path =
            statsRoundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7);
        painter.fillPath(path, look.surface);
        painter.setPen(QPen(look.outline.value_or(look.line), 1));
        painter.drawPath(path);
    }
};

} // namespace

StatsPeriodControl::StatsPeriodControl(QWidget *parent)
    : QWidget(parent)
    , m_switch(new StatsFill(8, this))
    , m_year(new Segment(m_switch))
    , m_allTime(new Segment(m_switch))
    , m_stepper(new StepperBox(this))
    , m_previous(new StepButton(u"chevron_left"_s, m_stepper))
    , m_yearLabel(statsLabel(u"periodYear"_s, m_stepper, false))
    , m_next(new StepButton(u"chevron_right"_s, m_stepper))
{
    setObjectName(u"statsPeriodControl"_s);
    // as high as its lines, so the toolbar centres it
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_year->setObjectName(u"periodYearSegment"_s);
    m_allTime->setObjectName(u"periodAllTimeSegment"_s);
    m_stepper->setObjectName(u"periodStepper"_s);
    m_previous->setObjectName(u"periodPrevious"_s);
    m_next->setObjectName(u"periodNext"_s);
    auto *segments = new QHBoxLayout(m_switch);
    // Segments of the hinted 30 px plus 3 px above and below make 36, the fixed height of the
    // stepper box.
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(0);
    segments->addWidget(m_year);
    segments->addWidget(m_allTime);
    auto *stepper = new QHBoxLayout(m_stepper);
    // Keeps the buttons off the painted border: 34 px plus 1 on each side fills the box's 36.
    stepper->setContentsMargins(1, 1, 1, 1);
    stepper->setSpacing(0);
    // A fixed width keeps the arrows in place when the digits change.
    m_yearLabel->setFixedWidth(52);
    m_yearLabel->setAlignment(Qt::AlignCenter);
    stepper->addWidget(m_previous);
    stepper->addWidget(m_yearLabel);
    stepper->addWidget(m_next);
    auto *flow = new FlowLayout(12, 8, this);
    flow->setLineAlignment(Qt::AlignVCenter);
    flow->setSpread(true);
    flow->addWidget(m_switch);
    flow->addWidget(m_stepper);

    // While all time is shown, m_shownYear holds the current year, so coming back to "Year" asks
    // for that one and not for the year viewed earlier.
    connect(m_year, &QAbstractButton::clicked, this, [this] {
        if (!std::holds_alternative<StatsYear>(m_period))
            choose(StatsYear{m_shownYear});
    });
    connect(m_allTime, &QAbstractButton::clicked, this, [this] {
        if (!std::holds_alternative<StatsAllTime>(m_period))
            choose(StatsAllTime{});
    });
    // The steps check no range themselves; setControl disables an arrow at its end of the range,
    // and a disabled button sends no click.
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        choose(StatsYear{m_shownYear - 1});
    });
    connect(
        m_next, &QAbstractButton::clicked, this, [this] { choose(StatsYear{m_shownYear + 1}); });
}

// Leaves m_period and the widgets as they are. Without an action a click has no effect.
void StatsPeriodControl::choose(const StatsPeriod &period)
{
    if (m_action)
        m_action(period);
}

void StatsPeriodControl::setControl(const StatsLook &look,
                                    const StatsPeriod &period,
                                    int currentYear,
                                    const QList<int> &yearsWithData,
                                    const AppLocalizations &l10n)
{
    m_period = period;
    const auto *year = std::get_if<StatsYear>(&period);
    m_shownYear = year ? year->year : currentYear;
    // Relies on the ascending order; with no data the range shrinks to the current year.
    const int earliest = yearsWithData.isEmpty() ? currentYear : yearsWithData.first();

    m_switch->setFill(look.line);
    for (QAbstractButton *segment : {m_year, m_allTime})
        static_cast<Segment *>(segment)->look = look;
    m_year->setText(l10n.statsPeriodYear());
    m_allTime->setText(l10n.statsPeriodAllTime());
    m_year->setChecked(year != nullptr);
    m_allTime->setChecked(year == nullptr);
    // The new text and check state change the hinted width, so the layout has to ask for it again.
    for (QAbstractButton *segment : {m_year, m_allTime})
        segment->updateGeometry();

    m_stepper->setVisible(year != nullptr);
    static_cast<StepperBox *>(m_stepper)->look = look;
    for (QAbstractButton *step : {m_previous, m_next})
        static_cast<StepButton *>(step)->look = look;
    m_previous->setToolTip(l10n.statsPreviousYear());
    m_previous->setAccessibleName(l10n.statsPreviousYear());
    m_next->setToolTip(l10n.statsNextYear());
    m_next->setAccessibleName(l10n.statsNextYear());
    // With data from 2022 on and 2025 as the current year, going back stops at 2022 and going
    // forward at 2025. Years between them without data can still be reached. With no data and the
    // current year shown, both arrows are off.
    m_previous->setEnabled(earliest < m_shownYear);
    m_next->setEnabled(m_shownYear < currentYear);
    m_yearLabel->setText(QString::number(m_shownYear));
    setStatsTextStyle(m_yearLabel, look.text, 14, 600);
    // look is a plain field, so assigning it repaints nothing; these calls request the repaint.
    m_switch->update();
    m_stepper->update();
    updateGeometry();
}

} // namespace dazz
