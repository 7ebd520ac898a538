#include "widgets/desktop_search_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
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
        setAutoRaise(true);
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
        const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
};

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
    connect(m_clear, &QToolButton::clicked, this, &DesktopSearchField::clearRequested);
}

void DesktopSearchField::setHintText(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

bool DesktopSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        setProperty("focused", event->type() == QEvent::FocusIn);
        style()->unpolish(this);
        style()->polish(this);
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace dazz
