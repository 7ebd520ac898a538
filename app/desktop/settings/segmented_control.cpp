/*
 * Draws a row of adjoining buttons that act as one choice, each with an icon and a label.
 * setSegments builds the buttons, or just relabels them when their number is unchanged. An
 * exclusive button group moves the check mark on a click, and the control then emits
 * segmentClicked with the position. The checked state of the buttons is the only record of the
 * selection, so setSelected and selected work directly on it.
 */
#include "desktop/settings/segmented_control.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "desktop/settings/settings_controls.h"
#include "styles/app_theme.h"
#include "styles/icons.h"
#include "styles/settings_colors.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// One segment: its icon at 16 px and its label, filled while selected.
class SegmentButton final : public PressableButton
{
public:
    SegmentButton(QString iconName, bool first, bool last, QWidget *parent)
        : PressableButton(parent)
        , m_iconName(std::move(iconName))
        , m_first(first)
        , m_last(last)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(32);
    }

    // Margin, icon, gap, label and margin: a 50-px label gives 12 + 16 + 6 + 50 + 12 = 96. The
    // font must be the one paintEvent uses, or the label would not fit.
    QSize sizeHint() const override
    {
        const QFont font = settingsFont(appliedTheme().text.bodySmall.pixelSize, 500);
        return {12 + 16 + 6 + QFontMetrics(font).horizontalAdvance(text()) + 12, 32};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = appliedTheme();
        const SegmentedButtonTheme segments =
            theme.segmentedButton.value_or(SegmentedButtonTheme{theme.colors.primary,
                                                                theme.colors.surface,
                                                                theme.colors.onPrimary,
                                                                theme.colors.onSurface,
                                                                outlineVariantOf(theme)});
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A segment that is not the last puts its right edge half a pixel outside the widget. At
        // width 90 that stroke covers 90 to 91 and is clipped, so the next segment's left stroke
        // is the single line between them.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, m_last ? -0.5 : 0.5, -0.5);
        QPainterPath path;
        constexpr qreal radius = 7;
        // rounded on the outer ends only
        path.addRoundedRect(box, radius, radius);
        // A rectangle over the left or right half squares the corners on that side. A lone segment
        // is both first and last and stays rounded all round.
        if (!m_first)
            path.addRect(box.adjusted(0, 0, -box.width() / 2, 0));
        if (!m_last)
            path.addRect(box.adjusted(box.width() / 2, 0, 0, 0));
        // Needed before simplified(): under the default odd-even rule the overlapping halves would
        // cancel out instead of merging into one outline.
        path.setFillRule(Qt::WindingFill);
        QColor fill = isChecked() ? segments.selectedFill : segments.unselectedFill;
        painter.fillPath(path.simplified(), fill);
        if (!isChecked() && (underMouse() || isDown()))
            painter.fillPath(path.simplified(), settingsWash(theme, isDown()));
        painter.setPen(QPen(hasFocus() ? theme.colors.primary : segments.border, 1));
        painter.drawPath(path.simplified());
        const QColor ink = isChecked() ? segments.selectedText : segments.unselectedText;
        const QFont font = settingsFont(theme.text.bodySmall.pixelSize, 500);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        const int contentWidth = 16 + 6 + textWidth;
        // Centres icon and label together: at width 96 with a 50-px label the content is 72 wide
        // and starts at 12. The label follows 22 px later, past the icon and its gap.
        const int left = (width() - contentWidth) / 2;
        painter.drawPixmap(
            left, (height() - 16) / 2, iconPixmap(m_iconName, ink, 16, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(
            QRect(left + 22, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_iconName;
    bool m_first;
    bool m_last;
};

} // namespace

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"segmentedControl"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// With an equal count only the labels change; icons and selection stay, and the icon names passed
// in are ignored. With another count the old buttons are deleted at once and the new ones start
// unchecked, so the caller must call setSelected afterwards.
void SegmentedControl::setSegments(const QList<QPair<QString, QString>> &iconsAndLabels)
{
    if (m_segments.size() == iconsAndLabels.size()) {
        // a language change: the same segments, new labels
        for (qsizetype i = 0; i < m_segments.size(); ++i) {
            m_segments.at(i)->setText(iconsAndLabels.at(i).second);
            m_segments.at(i)->setAccessibleName(iconsAndLabels.at(i).second);
            m_segments.at(i)->updateGeometry();
        }
        return;
    }
    qDeleteAll(m_segments);
    m_segments.clear();
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (qsizetype i = 0; i < iconsAndLabels.size(); ++i) {
        auto *segment = new SegmentButton(
            iconsAndLabels.at(i).first, i == 0, i == iconsAndLabels.size() - 1, this);
        segment->setObjectName(u"segment%1"_s.arg(i));
        segment->setText(iconsAndLabels.at(i).second);
        segment->setAccessibleName(iconsAndLabels.at(i).second);
        group->addButton(segment, static_cast<int>(i));
        layout()->addWidget(segment);
        m_segments.append(segment);
        // clicked comes from a user's press or click(), not from setChecked, so setSelected does
        // not emit this signal. Pressing the segment that is already selected does emit it again.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            Q_EMIT segmentClicked(static_cast<int>(i));
        });
    }
}

// The exclusive group refuses to uncheck its checked button directly. Going from 0 to 2, the call
// on segment 0 has no effect, and checking segment 2 then unchecks it. An index out of range
// therefore leaves the selection as it was.
void SegmentedControl::setSelected(int index)
{
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setChecked(i == index);
}

// Gives -1 while no segment is checked, as after a rebuild or before the first setSelected.
int SegmentedControl::selected() const
{
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i)->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    // value() gives null for an index out of range, where at() would assert.
    return m_segments.value(index);
}

} // namespace dazz
