/*
 * Draws a sidebar entry by hand, an icon and a label on a rounded box, as a button with a fading
 * selection tint. setSelected() flips the state at once, while m_selection runs from 0 to 1 or
 * back and paintEvent() turns it into the tint's opacity. Size hints and painting share the same
 * paddings and labelFont(), so a change to one must be matched in the other. When labels wrap, the
 * height depends on the width and is asked for again on resize.
 */
#include "desktop/shell/sidebar_item.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>

#include "styles/icons.h"
#include "styles/theme_applier.h"
#include "widgets/wrapped_text.h"

namespace dazz {

namespace {
// The outer paddings lie between the widget's edge and the rounded box, the inner ones between the
// box and its content. Together they take 2 * (12 + 12) = 48 px of width and 2 * (2 + 10) = 24 px
// of height.
constexpr int kOuterH = 12;
constexpr int kOuterV = 2;
constexpr int kInnerH = 12;
constexpr int kInnerV = 10;
constexpr int kSidebarItemGap = 12;
constexpr int kSidebarItemRadius = 8;
constexpr double kSelectedAlpha = 0.12;
} // namespace

SidebarItem::SidebarItem(QString iconName, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconName(std::move(iconName))
    , m_animation(new QVariantAnimation(this))
{
    // Reached by Tab only, so a mouse click does not take the focus itself.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Repaints on enter and leave, which the underMouse() tint in paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(200);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_selection = value.toDouble();
        update();
    });
}

void SidebarItem::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

void SidebarItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    // A hidden entry jumps to its end state, so it does not appear in the middle of a fade.
    if (!isVisible()) {
        m_selection = selected ? 1 : 0;
        update();
        return;
    }
    // Starts from the present value, not from 0 or 1: deselecting at 0.4 fades from 0.4 to 0
    // without a jump.
    m_animation->setStartValue(m_selection);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

void SidebarItem::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void SidebarItem::setLabelWraps(bool wraps)
{
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QFont SidebarItem::labelFont() const
{
    QFont f = font();
    f.setPixelSize(appliedTheme().text.bodyMedium.pixelSize);
    // The heavier weight can widen the text, so measuring and painting both take the font from
    // here.
    f.setWeight(m_selected || m_highlighted ? QFont::DemiBold : QFont::Medium);
    return f;
}

QSize SidebarItem::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int content = std::max(kIconSize, metrics.height());
    const int width =
        2 * (kOuterH + kInnerH) + kIconSize + kSidebarItemGap + metrics.horizontalAdvance(text());
    // the sidebar's layout asks no height for a width: the lines at the width it gave
    if (m_wraps && this->width() > 0)
        return {width, heightForWidth(this->width())};
    return {width, content + 2 * (kOuterV + kInnerV)};
}

int SidebarItem::heightForWidth(int width) const
{
    if (!m_wraps)
        return QAbstractButton::heightForWidth(width);
    const QFontMetrics metrics(labelFont());
    // In a 236 px sidebar this leaves 236 - 48 - 12 = 176 px less the icon; at least 1 keeps the
    // width valid for very narrow entries.
    const int textWidth =
        std::max(1, width - 2 * (kOuterH + kInnerH) - kIconSize - kSidebarItemGap);
    const int textHeight = wrappedTextRect(metrics, textWidth, text()).height();
    return std::max(kIconSize, textHeight) + 2 * (kOuterV + kInnerV);
}

QSize SidebarItem::minimumSizeHint() const
{
    // Leaves the label out of the width, so a long one cannot force the sidebar wider;
    // paintEvent() elides or wraps it instead.
    return {2 * (kOuterH + kInnerH) + kIconSize, sizeHint().height()};
}

void SidebarItem::paintEvent(QPaintEvent *)
{
    const ColorScheme &colors = appliedTheme().colors;
    const bool primary = m_selected || m_highlighted;
    const QColor foreground = primary ? colors.primary : colors.onSurfaceVariant;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kOuterH, kOuterV, -kOuterH, -kOuterV);
    QColor background = colors.primary;
    // The strongest tint wins, they do not add up: a selected entry stays at 0.12 under the mouse
    // and goes to 0.16 when pressed. Highlighting alone changes the text and icon colour but adds
    // no tint.
    double share = m_selection * kSelectedAlpha;
    if (isDown())
        share = std::max(share, 0.16);
    else if (underMouse())
        share = std::max(share, 0.06);
    if (share > 0) {
        background.setAlphaF(share);
        QPainterPath path;
        path.addRoundedRect(box, kSidebarItemRadius, kSidebarItemRadius);
        painter.fillPath(path, background);
    }
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // A 2 px pen is centred on its path, so the 1 px inset keeps the ring inside the box; the
        // radius shrinks by the same 1 px to stay parallel.
        painter.drawRoundedRect(
            box.adjusted(1, 1, -1, -1), kSidebarItemRadius - 1, kSidebarItemRadius - 1);
    }
    const QRectF content = box.adjusted(kInnerH, kInnerV, -kInnerH, -kInnerV);
    const QRectF iconBox(
        content.left(), content.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
    painter.drawPixmap(iconBox.topLeft(),
                       iconPixmap(m_iconName, foreground, kIconSize, devicePixelRatioF()));
    const QFont f = labelFont();
    painter.setFont(f);
    painter.setPen(foreground);
    const QRectF textBox = content.adjusted(kIconSize + kSidebarItemGap, 0, 0, 0);
    if (m_wraps) {
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
        return;
    }
    const QString shown =
        QFontMetrics(f).elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width()));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

void SidebarItem::keyPressEvent(QKeyEvent *event)
{
    // Accepts Enter with no modifier or with the keypad flag alone, which the numeric Enter
    // carries. Shift+Enter and the like go to the base class, as does Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() | Qt::KeypadModifier) == Qt::KeypadModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarItem::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Only a new width can change the wrapped height. Ignoring height changes keeps the relayout
    // asked for here from triggering another.
    if (m_wraps && event->size().width() != event->oldSize().width())
        updateGeometry();
}

void SidebarItem::changeEvent(QEvent *event)
{
    // Both can change the font metrics the size hints are computed from.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

} // namespace dazz
