/*
 * Shows a zoom slider between two buttons and keeps it in line with the zoom level of a
 * CanvasSizesController. The level runs from 0 to 1, and the slider holds it as a whole number
 * from 0 to 1000. A drag, a key or a button click ends in setZoomLevel, and the controller's
 * signals bring the result back through render(). Unless animations are off, a click gets there in
 * eased frames, which stop once the level is no longer the one last set.
 */
#include "desktop/canvas_sizes/canvas_zoom_control.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "services/canvas_sizes/canvas_sizes_controller.h"
#include "styles/icons.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kSliderSteps = 1000;
constexpr double kTrackHeight = 4;
constexpr double kThumbRadius = 10;
// The track is inset by this much on both sides, so the halo is not cut off at either end.
constexpr double kHaloRadius = 16;
constexpr int kButtonSide = 44;
constexpr int kIconSide = 26;
// A level within a rounding error of 0 or 1 counts as the end. Slider position 1 gives 1 / 1000 =
// 0.001, which is not above this limit, so zoom out is already off there.
constexpr double kLowestActive = 0.001;
constexpr double kHighestActive = 0.999;
constexpr double kHaloOpacity = 0.14;

QIcon zoomIcon(const QString &name, const CanvasSizesColors &colors, qreal ratio)
{
    QIcon icon;
    icon.addPixmap(iconPixmap(name, colors.palette.text, kIconSide, ratio), QIcon::Normal);
    icon.addPixmap(iconPixmap(name, colors.quiet(), kIconSide, ratio), QIcon::Disabled);
    return icon;
}

// The ease-out cubic curve of the zoom steps.
QEasingCurve easeOutCubic()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself; the last point must be (1, 1), or a step would not
    // finish on its target.
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    return curve;
}

} // namespace

CanvasZoomSlider::CanvasZoomSlider(QWidget *parent)
    : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setRange(0, kSliderSteps);
    // As a zoom level, a page step is 100 / 1000 = 0.1 and a single step 20 / 1000 = 0.02.
    setPageStep(kSliderSteps / 10);
    setSingleStep(kSliderSteps / 50);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CanvasZoomSlider::setColors(const CanvasSizesColors &colors)
{
    m_colors = colors;
    update();
}

QSize CanvasZoomSlider::sizeHint() const
{
    return {160, kButtonSide};
}

void CanvasZoomSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = kHaloRadius;
    const double right = width() - kHaloRadius;
    const double middle = height() / 2.0;
    // The inverse of valueAt(): at width 160 the track runs from 16 to 144, so value 500 puts the
    // thumb at 16 + 128 × 0.5 = 80.
    const double at = left + (right - left) * (value() - minimum()) / double(maximum() - minimum());
    const QColor active = isEnabled() ? m_colors.palette.accent : m_colors.quiet();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colors.quiet());
    painter.drawRoundedRect(QRectF(left, middle - kTrackHeight / 2, right - left, kTrackHeight),
                            kTrackHeight / 2,
                            kTrackHeight / 2);
    painter.setBrush(active);
    painter.drawRoundedRect(QRectF(left, middle - kTrackHeight / 2, at - left, kTrackHeight),
                            kTrackHeight / 2,
                            kTrackHeight / 2);
    if (isSliderDown() || hasFocus()) {
        QColor halo = m_colors.palette.accent;
        halo.setAlphaF(kHaloOpacity);
        painter.setBrush(halo);
        painter.drawEllipse(QPointF(at, middle), kHaloRadius, kHaloRadius);
    }
    painter.setBrush(active);
    painter.drawEllipse(QPointF(at, middle), kThumbRadius, kThumbRadius);
}

int CanvasZoomSlider::valueAt(double x) const
{
    const double left = kHaloRadius;
    // Keeps at least one pixel of track, so a very narrow widget does not divide by zero. At width
    // 160, x = 48 gives (48 − 16) / 128 = 0.25 and so value 250; x beyond an end is clamped to it.
    const double right = std::max(left + 1, width() - kHaloRadius);
    const double share = std::clamp((x - left) / (right - left), 0.0, 1.0);
    return minimum() + static_cast<int>(std::lround(share * (maximum() - minimum())));
}

void CanvasZoomSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Must come first: setSliderPosition emits sliderMoved only while the slider is down, and the
    // zoom control listens to that signal.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
    event->accept();
}

void CanvasZoomSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (isSliderDown())
        setSliderPosition(valueAt(event->position().x()));
    event->accept();
}

void CanvasZoomSlider::mouseReleaseEvent(QMouseEvent *event)
{
    setSliderDown(false);
    event->accept();
}

CanvasZoomControl::CanvasZoomControl(CanvasSizesController &controller,
                                     const LocaleService &locale,
                                     CanvasSizesColors colors,
                                     bool animationsDisabled,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_locale(locale)
    , m_colors(colors)
    , m_animationsDisabled(animationsDisabled)
    , m_zoomOut(new QToolButton(this))
    , m_slider(new CanvasZoomSlider(this))
    , m_zoomIn(new QToolButton(this))
    , m_stepping(new QVariantAnimation(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QToolButton *button : {m_zoomOut, m_zoomIn}) {
        button->setFixedSize(kButtonSide, kButtonSide);
        button->setIconSize(QSize(kIconSide, kIconSide));
        button->setAutoRaise(true);
    }
    m_zoomOut->setObjectName(u"zoomOutButton"_s);
    m_zoomIn->setObjectName(u"zoomInButton"_s);
    m_slider->setObjectName(u"zoomSlider"_s);
    m_slider->setColors(m_colors);
    row->addWidget(m_zoomOut);
    row->addWidget(m_slider, 1);
    row->addWidget(m_zoomIn);

    m_stepping->setDuration(kStepMs);
    m_stepping->setStartValue(0.0);
    m_stepping->setEndValue(1.0);
    connect(m_stepping, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        handleStepFrame(value.toDouble());
    });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { stepBy(-kStep); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { stepBy(kStep); });
    connect(m_slider, &QAbstractSlider::sliderMoved, this, [this](int position) {
        // a drag by the user stops a running step at once
        m_stepping->stop();
        m_controller.setZoomLevel(position / double(kSliderSteps));
    });
    connect(m_slider, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // A drag arrives here too, as SliderMove, after sliderMoved has already dealt with it.
        if (action == QAbstractSlider::SliderMove)
            return;
        m_stepping->stop();
        // While actionTriggered runs, sliderPosition() already holds the new position but value()
        // still the old one.
        m_controller.setZoomLevel(m_slider->sliderPosition() / double(kSliderSteps));
    });
    connect(&m_controller, &CanvasSizesController::changed, this, &CanvasZoomControl::render);
    // the level is known only once a pane has its size, and moves when the panes resize
    connect(
        &m_controller, &CanvasSizesController::paneSizeChanged, this, &CanvasZoomControl::render);
    connect(&m_locale, &LocaleService::changed, this, &CanvasZoomControl::render);
    render();
}

bool CanvasZoomControl::isStepping() const
{
    return m_stepping->state() == QAbstractAnimation::Running;
}

void CanvasZoomControl::render()
{
    const AppLocalizations &texts = m_locale.localizations();
    const std::optional<double> level = m_controller.zoomLevel();
    const qreal ratio = devicePixelRatioF();
    m_zoomOut->setIcon(zoomIcon(u"zoom_out"_s, m_colors, ratio));
    m_zoomIn->setIcon(zoomIcon(u"zoom_in"_s, m_colors, ratio));
    m_zoomOut->setToolTip(texts.canvasSizesZoomOut());
    m_zoomOut->setAccessibleName(texts.canvasSizesZoomOut());
    m_zoomIn->setToolTip(texts.canvasSizesZoomIn());
    m_zoomIn->setAccessibleName(texts.canvasSizesZoomIn());
    m_slider->setAccessibleName(texts.canvasSizesZoom());
    const double shown = level.value_or(0);
    m_zoomOut->setEnabled(level && shown > kLowestActive);
    m_zoomIn->setEnabled(level && shown < kHighestActive);
    m_slider->setEnabled(level.has_value());
    // During a drag the thumb belongs to the pointer, and a value written back here would pull it
    // away.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(static_cast<int>(std::lround(shown * kSliderSteps)));
    }
}

void CanvasZoomControl::stepBy(double delta)
{
    const std::optional<double> level = m_controller.zoomLevel();
    if (!level)
        return;
    const double target = std::clamp(*level + delta, 0.0, 1.0);
    if (m_animationsDisabled) {
        m_stepping->stop();
        m_controller.setZoomLevel(target);
        return;
    }
    // The frames read these three, so they must be in place before start(). An outdated m_lastSet
    // would make the first frame take the level for someone else's and stop.
    m_stepStart = *level;
    m_stepTarget = target;
    m_lastSet = *level;
    m_stepping->stop();
    m_stepping->setEasingCurve(easeOutCubic());
    m_stepping->start();
}

// Sets the level for one frame by the eased progress: from 0.5 to 0.7, progress 0.5 gives 0.6.
void CanvasZoomControl::handleStepFrame(double progress)
{
    const std::optional<double> level = m_controller.zoomLevel();
    if (!level || level != m_lastSet) {
        // zoomed by another hand meanwhile
        m_stepping->stop();
        return;
    }
    m_controller.setZoomLevel(m_stepStart + (m_stepTarget - m_stepStart) * progress);
    // Read back rather than remembered from the line above: the next frame compares for exact
    // equality, and a controller that rounds the level would otherwise look like a change from
    // outside.
    m_lastSet = m_controller.zoomLevel();
}

} // namespace dazz
