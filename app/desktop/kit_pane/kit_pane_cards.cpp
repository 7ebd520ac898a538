/*
 * Draws the inspector's cards and the label/value rows inside them. A card paints its own rounded
 * surface and border, and its layout margins keep the child widgets off that border; each row
 * paints its own divider in the pixel it reserves at the bottom. Callers refresh a card by calling
 * clearRows() and then addRow() for each new row. Clearing deletes the old rows at once, so a row
 * must not run its click action inside its own mouse event, and it queues the action instead.
 */
#include "desktop/kit_pane/kit_pane_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kCardRadius = 10;
constexpr int kRowPaddingH = 14;
constexpr int kRowPaddingV = 9;
} // namespace

InspectorCard::InspectorCard(Layout layout, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_head(new QWidget(this))
    , m_title(new QLabel(m_head))
    , m_trailing(new QLabel(m_head))
    , m_rows(new QVBoxLayout)
{
    m_title->setObjectName(u"cardTitle"_s);
    m_trailing->setObjectName(u"cardTrailing"_s);
    setTextRole(m_title, TextRole::BodySmall);
    setFontWeight(m_title, 600);
    setTone(m_title, Tone::OnSurface);
    setTextRole(m_trailing, TextRole::LabelSmall);
    setTone(m_trailing, Tone::Muted);
    m_trailing->hide();

    auto *head = new QHBoxLayout(m_head);
    head->setSpacing(8);
    head->addWidget(m_title, 0, Qt::AlignBaseline);
    head->addWidget(m_trailing, 0, Qt::AlignBaseline);
    head->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    m_rows->setSpacing(0);
    if (layout == Layout::Headed) {
        // One pixel on each side keeps the title area and the rows off the border that
        // paintEvent() strokes along the card's edge.
        column->setContentsMargins(1, 1, 1, 1);
        head->setContentsMargins(14, 11, 14, 12); // the extra pixel holds the divider
        column->addWidget(m_head);
        column->addLayout(m_rows);
    } else {
        column->setContentsMargins(14, 13, 14, 14);
        head->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_head);
        column->addSpacing(10);
        column->addLayout(m_rows);
    }
}

void InspectorCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void InspectorCard::setTrailing(const QString &trailing)
{
    m_trailing->setText(trailing);
    m_trailing->setVisible(!trailing.isEmpty());
}

void InspectorCard::addRow(QWidget *row)
{
    // Reparenting makes the card the owner, so rows may be created with a null parent.
    row->setParent(this);
    m_rows->addWidget(row);
}

void InspectorCard::clearRows()
{
    // takeAt() returns null once the layout is empty, which ends the loop. The layout item only
    // wraps the widget, so both have to be deleted. Pointers to earlier rows dangle after this
    // call.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void InspectorCard::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = appliedTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A 1 px pen is centred on its path. The half-pixel inset puts the whole stroke inside the
    // widget; on the bare rect half of it would be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    painter.fillPath(shape, theme.colors.surfaceContainerLow);
    painter.setPen(QPen(theme.colors.outlineVariant, 1));
    painter.drawPath(shape);
    if (m_layout == Layout::Headed) {
        // QRect::bottom() is top + height - 1: a head at y = 1 that is 40 px high gives 40, its
        // own last pixel row. The line starts at x = 1 and is 2 px narrower than the card, so it
        // stops short of the side borders.
        const int y = m_head->geometry().bottom();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRect(1, y, width() - 2, 1), theme.colors.outlineVariant);
    }
}

InspectorDetailRow::InspectorDetailRow(const QString &label,
                                       const QString &value,
                                       Options options,
                                       QWidget *parent)
    : QWidget(parent)
    , m_value(new QLabel(value, this))
    , m_options(std::move(options))
{
    auto *name = new QLabel(label, this);
    name->setObjectName(u"detailLabel"_s);
    setTextRole(name, TextRole::BodySmall);
    setTone(name, Tone::Muted);
    m_value->setObjectName(u"detailValue"_s);
    setTextRole(m_value, TextRole::BodySmall);
    setFontWeight(m_value, 500);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::NoTextInteraction);
    // two lines at most: a long link wraps once, then the row stops growing
    m_value->setMaximumHeight(2 * m_value->fontMetrics().lineSpacing() + 2);
    // Muted wins over tap for the colour only: a row with both looks faint but still reacts to
    // clicks.
    if (m_options.muted)
        setTone(m_value, Tone::Outline);
    else if (m_options.tap)
        setTone(m_value, Tone::Primary);
    else
        setTone(m_value, Tone::OnSurface);
    if (m_options.tap) {
        m_value->setCursor(Qt::PointingHandCursor);
        // A plain QLabel has no click signal, so the row watches the label's mouse events in
        // eventFilter().
        m_value->installEventFilter(this);
    }
    auto *row = new QHBoxLayout(this);
    // The extra bottom pixel is where paintEvent() draws the divider. The last row keeps it too,
    // so its padding matches the others.
    row->setContentsMargins(kRowPaddingH, kRowPaddingV, kRowPaddingH, kRowPaddingV + 1);
    row->setSpacing(16);
    row->addWidget(name, 0, Qt::AlignTop);
    row->addWidget(m_value, 1);
    if (m_options.trailing) {
        m_options.trailing->setParent(this);
        // 10 - 16 = -6 takes back part of the layout's spacing, which leaves 10 px between the
        // value and the trailing widget.
        row->addSpacing(10 - row->spacing());
        row->addWidget(m_options.trailing, 0, Qt::AlignVCenter);
    }
}

bool InspectorDetailRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_value && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Dragging off the label before letting go cancels the click. The queued call has the row
        // as its context, so it is dropped if the row is deleted first, and it holds its own copy
        // of the function.
        if (mouse->button() == Qt::LeftButton && m_value->rect().contains(mouse->pos())) {
            // the action may show a message that re-renders the card; run it after this event
            QMetaObject::invokeMethod(
                this, [tap = m_options.tap] { tap(); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InspectorDetailRow::paintEvent(QPaintEvent *)
{
    if (m_options.last)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), appliedTheme().colors.outlineVariant);
}

} // namespace dazz
