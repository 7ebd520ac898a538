#include "widgets/segmented_toggle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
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

    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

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
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
}

void ChoiceButtons::setLabels(const QStringList &labels)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    if (m_choices.size() != labels.size()) {
        qDeleteAll(m_choices);
        m_choices.clear();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *box = new ChoiceBox(this);
            box->setObjectName(u"choice%1"_s.arg(i));
            grid->addWidget(box, int(i) / m_perRow, int(i) % m_perRow);
            m_choices.append(box);
            connect(box, &QAbstractButton::clicked, this, [this, i] { Q_EMIT chosen(int(i)); });
        }
        for (int column = 0; column < m_perRow; ++column)
            grid->setColumnStretch(column, 1);
    }
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *box = static_cast<QAbstractButton *>(m_choices.at(i));
        box->setText(labels.at(i));
        box->setToolTip(labels.at(i));
        box->setAccessibleName(labels.at(i));
    }
    setSelected(m_selected);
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
