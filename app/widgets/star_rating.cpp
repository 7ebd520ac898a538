/*
 * Draws a row of stars and turns mouse and key input into ratingPicked signals. Input never
 * changes the stored rating: the owner answers a signal with setRating, which repaints. Press,
 * move and release share the drag flag and the press position, so one gesture counts either as a
 * drag that reports while moving or as a click that reports on release.
 */
#include "widgets/star_rating.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "styles/app_theme.h"
#include "styles/theme_applier.h"

namespace dazz {

namespace {

// a press that moves less than this is a click, not a drag
constexpr qreal kDragSlop = 4;

// Ten points 36 degrees apart, starting at the top and alternating between the outer radius and
// 0.45 of it.
QPainterPath starPath(const QRectF &box)
{
    QPainterPath path;
    const QPointF centre = box.center();
    const qreal outer = box.width() / 2;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace

StarRating::StarRating(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StarRating::setRating(double rating)
{
    if (rating == m_rating)
        return;
    m_rating = rating;
    update();
}

void StarRating::setStarSize(int pixels)
{
    m_starSize = pixels;
    updateGeometry();
    update();
}

int StarRating::ratingAt(qreal x) const
{
    // Rounds to the nearest star edge, so a drag can reach 0. With stars 40 wide, x = 90 gives
    // 2.25 and so 2, while x = 110 gives 3; positions outside the row are clamped.
    return std::clamp(int(std::lround(x / starSize())), 0, kStarCount);
}

QSize StarRating::sizeHint() const
{
    return {kStarCount * starSize(), starSize()};
}

void StarRating::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = appliedTheme().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int size = starSize();
    for (int i = 0; i < kStarCount; ++i) {
        // The inset of 2 leaves room for the outline and keeps neighbouring stars apart.
        const QRectF box(i * size + 2, 2, size - 4, size - 4);
        const QPainterPath star = starPath(box);
        if (i < m_rating) {
            if (m_rating < i + 1) {
                // a fractional rating fills the left half of its star
                painter.save();
                // Any fraction looks the same: 3.2 and 3.8 both fill half of the fourth star. The
                // clip is undone before the outline, which is drawn whole.
                painter.setClipRect(QRectF(box.left(), 0, box.width() / 2, height()));
                painter.fillPath(star, colors.primary);
                painter.restore();
            } else {
                painter.fillPath(star, colors.primary);
            }
        }
        painter.setPen(QPen(i < m_rating ? colors.primary : colors.outline, 1.2));
        painter.drawPath(star);
    }
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void StarRating::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Nothing is reported yet, since the press may still become a drag.
    m_dragging = false;
    m_pressX = event->position().x();
}

void StarRating::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const qreal x = event->position().x();
    if (!m_dragging && std::abs(x - m_pressX) < kDragSlop)
        return;
    // Stays set until release, so moving back to the starting point still counts as dragging. The
    // same value may be reported several times in a row.
    m_dragging = true;
    Q_EMIT ratingPicked(ratingAt(x));
}

void StarRating::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The last move has already reported the rating, and a click report here would replace it.
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    // A click takes the star under the pointer, not the nearest edge: with stars 40 wide, x = 90
    // lies in the third star and gives 3, where a drag gives 2. A click can therefore never give
    // 0.
    const int star = std::clamp(int(event->position().x()) / starSize(), 0, kStarCount - 1);
    Q_EMIT ratingPicked(star + 1);
}

void StarRating::keyPressEvent(QKeyEvent *event)
{
    // Keys step from the nearest whole rating, halves rounding up: 2.5 counts as 3, so Left gives
    // 2. At either end the limit is reported again.
    const int whole = int(std::lround(m_rating));
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
        Q_EMIT ratingPicked(std::min(whole + 1, kStarCount));
        return;
    }
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
        Q_EMIT ratingPicked(std::max(whole - 1, 0));
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace dazz
