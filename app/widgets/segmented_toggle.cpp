#include "widgets/segmented_toggle.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include "styles/app_theme.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// One choice: a bordered box with its label centred and elided, filled while selected.
class ChoiceBox final : public QAbstractButton
{
public:
    explicit ChoiceBox(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // Not checkable: a click must not change the look before the owner says so.
    void setSelected(bool selected)
    {
        m_selected = selected;
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }

    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override { return {80, fontMetrics().height() + 18}; }

    // never narrower than its label in the selected (bolder) weight: "Crystal Round" whole
    QSize minimumSizeHint() const override
    {
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        return {QFontMetrics(bold).horizontalAdvance(text()) + 20, sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = appliedTheme().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = m_selected ? c.primary : c.surfaceContainerHigh;
        if (!m_selected && underMouse())
            fill = c.surfaceContainerHighest;
        painter.setBrush(fill);
        painter.setPen(QPen(hasFocus() ? c.primary : (m_selected ? c.primary : c.outlineVariant),
                            hasFocus() ? 2 : 1));
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(m_selected ? c.onPrimary : c.onSurface);
        QFont font = this->font();
        font.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        const QRect textBox = rect().adjusted(8, 0, -8, 0);
        painter.drawText(textBox,
                         Qt::AlignCenter,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    bool m_selected = false;
};

} // namespace

SegmentedToggle::SegmentedToggle(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
}

void SegmentedToggle::setLabels(const QStringList &labels)
{
    if (m_segments.size() != labels.size()) {
        qDeleteAll(m_segments);
        m_segments.clear();
        auto *group = new QButtonGroup(this);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *segment = new QToolButton(this);
            segment->setObjectName(u"segment%1"_s.arg(i));
            segment->setCheckable(true);
            segment->setProperty("segment", true);
            segment->setCursor(Qt::PointingHandCursor);
            if (i == 0)
                segment->setProperty("segmentEdge", u"first"_s);
            else if (i == labels.size() - 1)
                segment->setProperty("segmentEdge", u"last"_s);
            group->addButton(segment);
            layout()->addWidget(segment);
            m_segments.append(segment);
            connect(
                segment, &QToolButton::clicked, this, [this, i] { Q_EMIT segmentClicked(int(i)); });
        }
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        m_segments.at(i)->setText(labels.at(i));
        m_segments.at(i)->setAccessibleName(labels.at(i));
    }
}

void SegmentedToggle::setSelected(int index)
{
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setChecked(i == index);
}

int SegmentedToggle::selected() const
{
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i)->isChecked())
            return int(i);
    }
    return -1;
}

QToolButton *SegmentedToggle::segment(int index) const
{
    return m_segments.value(index);
}

ChoiceButtons::ChoiceButtons(int perRow, QWidget *parent)
    : QWidget(parent)
    , m_perRow(std::max(1, perRow))
{
    // placed by hand, not by a grid: a layout would answer the height for a width itself, and
    // a grid knows nothing of rows that change with the width
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChoiceButtons::setLabels(const QStringList &labels)
{
    if (m_choices.size() != labels.size()) {
        qDeleteAll(m_choices);
        m_choices.clear();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *box = new ChoiceBox(this);
            box->setObjectName(u"choice%1"_s.arg(i));
            box->show();
            m_choices.append(box);
            connect(box, &QAbstractButton::clicked, this, [this, i] { Q_EMIT chosen(int(i)); });
        }
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *box = static_cast<QAbstractButton *>(m_choices.at(i));
        box->setText(labels.at(i));
        box->setToolTip(labels.at(i));
        box->setAccessibleName(labels.at(i));
    }
    setSelected(m_selected);
    place();
    updateGeometry();
}

int ChoiceButtons::widestChoice() const
{
    int widest = 0;
    for (const QWidget *choice : m_choices)
        widest = std::max(widest, choice->minimumSizeHint().width());
    return widest;
}

int ChoiceButtons::columnsFor(int width) const
{
    const int widest = widestChoice();
    for (int columns = m_perRow; columns > 1; --columns) {
        if (columns * widest + (columns - 1) * kChoiceGap <= width)
            return columns;
    }
    return 1;
}

void ChoiceButtons::place()
{
    if (m_choices.isEmpty())
        return;
    // equal widths, fewer per row where the labels would not fit whole
    const int columns = columnsFor(width());
    const int rowHeight = m_choices.first()->sizeHint().height();
    const int span = width() + kChoiceGap;
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        const int column = int(i) % columns;
        const int row = int(i) / columns;
        const int left = column * span / columns;
        const int right = (column + 1) * span / columns - kChoiceGap;
        m_choices.at(i)->setGeometry(
            left, row * (rowHeight + kChoiceGap), std::max(0, right - left), rowHeight);
    }
}

QSize ChoiceButtons::sizeHint() const
{
    int widest = widestChoice();
    for (const QWidget *choice : m_choices)
        widest = std::max(widest, choice->sizeHint().width());
    const int width = m_perRow * widest + (m_perRow - 1) * kChoiceGap;
    return {width, heightForWidth(width)};
}

QSize ChoiceButtons::minimumSizeHint() const
{
    const int widest = widestChoice();
    return {widest, heightForWidth(widest)};
}

int ChoiceButtons::heightForWidth(int width) const
{
    if (m_choices.isEmpty())
        return 0;
    const auto count = int(m_choices.size());
    const int columns = columnsFor(width);
    const int rows = (count + columns - 1) / columns;
    const int row = m_choices.first()->sizeHint().height();
    return rows * row + (rows - 1) * kChoiceGap;
}

void ChoiceButtons::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ChoiceButtons::setSelected(int index)
{
    m_selected = index;
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        static_cast<ChoiceBox *>(m_choices.at(i))->setSelected(i == index);
    }
}

QWidget *ChoiceButtons::choice(int index) const
{
    return m_choices.value(index);
}

} // namespace dazz
