/*
 * Frames a line edit with a painted magnifier and a clear button, and picks the longest hint that
 * fits. Text changes flow from the edit to the button's visibility and then to textChanged().
 * Resizes, new hints and font or style changes all lead to showFittingHint(), which compares the
 * measured width with the field's own. An event filter on the edit mirrors its focus onto the
 * frame for styling.
 */
#include "widgets/desktop_search_field.h"

#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kIconSize = 16;
constexpr int kClearIconSize = 14;
constexpr int kPadding = 10;

// Both marks are painted in the placeholder colour, which the theme sets to its outline role.
class MagnifierIcon final : public QWidget
{
public:
    explicit MagnifierIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kIconSize, kIconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.6));
        painter.drawEllipse(QRectF(2, 2, 9, 9));
        painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    }
};

class ClearButton final : public QToolButton
{
public:
    explicit ClearButton(QWidget *parent)
        : QToolButton(parent)
    {
        setFixedSize(kClearIconSize + 4, kClearIconSize + 4);
        setCursor(Qt::ArrowCursor);
        // Auto-raise makes the tool button repaint when the pointer enters or leaves, which the
        // hover colour in paintEvent() depends on.
        setAutoRaise(true);
        // Without a focus policy a click here leaves the keyboard focus in the edit.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color =
            palette().color(underMouse() ? QPalette::Text : QPalette::PlaceholderText);
        painter.setPen(QPen(color, 1.5));
        // The 18 px button inset by 6 on each side leaves a cross of 6 by 6 px.
        const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
};

// The whole pixels `text` takes: QLineEdit elides a hint that is a fraction of a pixel wider
// than its room, which the rounded QFontMetrics::horizontalAdvance() would let pass.
int searchHintAdvance(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

DesktopSearchField::DesktopSearchField(int width, QWidget *parent)
    : QFrame(parent)
    , m_edit(new QLineEdit(this))
    , m_clear(new ClearButton(this))
{
    setObjectName(u"desktopSearchField"_s);
    setSurface(this, u"searchBox"_s);
    setFixedSize(width, kHeight);
    m_edit->setObjectName(u"searchEdit"_s);
    m_edit->setFrame(false);
    setTextRole(m_edit, TextRole::BodySmall);
    m_clear->setObjectName(u"searchClear"_s);
    m_clear->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, 0, kPadding - 4, 0);
    row->setSpacing(6);
    row->addWidget(new MagnifierIcon(this));
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear);

    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, m_edit, [this] { m_edit->clearFocus(); });
    // The click is only passed on; the text stays until the receiver changes it.
    connect(m_clear, &QToolButton::clicked, this, &DesktopSearchField::clearRequested);
}

void DesktopSearchField::setHintText(const QString &hint, const QString &shortHint)
{
    m_hint = hint;
    m_shortHint = shortHint;
    showFittingHint();
}

int DesktopSearchField::widthShowingHint() const
{
    return widthShowing(m_hint);
}

int DesktopSearchField::leastWidth() const
{
    return widthShowing(m_shortHint.isEmpty() ? m_hint : m_shortHint);
}

// Adds up everything that stands beside the hint plus the hint itself. With the margins set in the
// constructor that is 10 + 16 + 6 + 6 = 38 px, plus the border, the edit's own padding and the
// text. The clear button is left out because a hint shows only while the edit is empty, when that
// button is hidden.
int DesktopSearchField::widthShowing(const QString &hint) const
{
    ensurePolished(); // the style sheet sets the border and the font
    m_edit->ensurePolished();
    // the edit keeps its style's padding and 2 px a side around the text it draws
    QStyleOptionFrame option;
    option.initFrom(m_edit);
    // The 1000 px is a trial width: what the style takes off it is the padding, so the figure
    // drops out in editAround.
    option.rect = QRect(0, 0, 1000, kHeight);
    option.lineWidth = 0;
    option.midLineWidth = 0;
    const QRect text =
        m_edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_edit);
    const QMargins edit = m_edit->textMargins();
    const int editAround = option.rect.width() - text.width() + edit.left() + edit.right() + 4;
    // the box's border and the row's margins, the magnifier and the space after it
    const int border = width() - contentsRect().width();
    const QMargins row = layout()->contentsMargins();
    return border + row.left() + kIconSize + layout()->spacing() + editAround
           + searchHintAdvance(m_edit->font(), hint) + row.right();
}

void DesktopSearchField::showFittingHint()
{
    // Without a short hint nothing is measured. This also matters during construction, when a
    // style change can arrive before the layout that widthShowing() reads exists.
    const bool whole = m_shortHint.isEmpty() || widthShowing(m_hint) <= width();
    const QString &shown = whole ? m_hint : m_shortHint;
    if (m_edit->placeholderText() != shown)
        m_edit->setPlaceholderText(shown);
}

void DesktopSearchField::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    showFittingHint();
}

void DesktopSearchField::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // a new font or style sheet measures the hint anew
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        showFittingHint();
}

bool DesktopSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The focus sits in the edit, so the frame needs a property of its own to be styled by,
        // and a fresh polish for the style sheet to notice it.
        setProperty("focused", event->type() == QEvent::FocusIn);
        style()->unpolish(this);
        style()->polish(this);
    }
    // The edit's own font changes do not reach this widget's changeEvent(), so they are caught
    // here.
    if (watched == m_edit && event->type() == QEvent::FontChange)
        showFittingHint();
    return QFrame::eventFilter(watched, event);
}

} // namespace dazz
