/*
 * A date box that shows a day or a placeholder and opens a day picker on click or key press. It
 * does not change its own day: picking and clearing only emit signals, and the display follows
 * when the owner calls setDay(). The picker runs as a coroutine, with m_picking keeping a second
 * one from opening meanwhile.
 */
#include "overlays/date_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

#include "overlays/desktop_day_picker.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "widgets/elided_label.h"

using namespace Qt::StringLiterals;

namespace dazz {

DateField::DateField(QWidget *parent)
    : QWidget(parent)
    , m_text(new ElidedLabel(this))
    , m_arrow(new QLabel(this))
    , m_clear(new QToolButton(this))
{
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("editorBox", true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_text->setObjectName(u"dateText"_s);
    m_clear->setObjectName(u"dateClear"_s);
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::ArrowCursor);
    // The child widgets take no focus, so the field is a single tab stop and receives the keys
    // itself.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_arrow->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(4);
    row->addWidget(m_text, 1);
    row->addWidget(m_arrow);
    row->addWidget(m_clear);
    connect(m_clear, &QToolButton::clicked, this, [this] { Q_EMIT cleared(); });
    setMinimumHeight(36);
    refreshIcons();
    // Needs the child widgets to exist; it puts the field in its empty state, with the arrow shown
    // and the clear button hidden.
    setDay(std::nullopt, QString());
}

void DateField::setTexts(const QString &placeholder, const QString &clearTip)
{
    m_placeholder = placeholder;
    m_clear->setToolTip(clearTip);
    m_clear->setAccessibleName(clearTip);
    // With a day shown the new placeholder is only stored; setDay() uses it once the day is gone.
    if (!m_day) {
        m_text->setText(placeholder);
        m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(placeholder) + 2);
    }
}

void DateField::setDay(std::optional<QDate> day, const QString &text)
{
    // Without a day, `text` is ignored in favour of the placeholder.
    m_day = day;
    m_text->setText(day ? text : m_placeholder);
    // never cut: a date's year tells one apart from another, and "Add date" reads whole
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(m_text->text()) + 2);
    setTone(m_text, day ? Tone::Default : Tone::Muted);
    m_arrow->setVisible(!day);
    m_clear->setVisible(bool(day));
    setAccessibleName(m_text->text());
}

QString DateField::shownText() const
{
    return m_text->text();
}

void DateField::openPicker()
{
    if (!m_picking)
        fireAndForget(pick(), u"date field picker"_s);
}

QCoro::Task<> DateField::pick()
{
    // The field may be destroyed while the picker is open, so after the wait this pointer is
    // checked before any member is touched.
    QPointer<DateField> self(this);
    m_picking = true;
    // Opens on the current day, or on m_today when none is set.
    const std::optional<QDate> picked =
        co_await pickDesktopDay(this, m_day.value_or(m_today), firstDay(), lastDay());
    if (!self)
        co_return;
    // Reset before the signal, so a handler may open the picker again; a dismissed picker resets
    // it too and emits nothing.
    m_picking = false;
    if (picked)
        Q_EMIT dayPicked(*picked);
}

void DateField::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the field before release does not open the picker.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openPicker();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        openPicker();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DateField::changeEvent(QEvent *event)
{
    // The icons are drawn in colours fixed at creation, so a palette change has to make them
    // again.
    if (event->type() == QEvent::PaletteChange)
        refreshIcons();
    QWidget::changeEvent(event);
}

void DateField::refreshIcons()
{
    // Passing the device pixel ratio lets the pixmap suit the screen's scale.
    m_arrow->setPixmap(
        iconPixmap(u"arrow_drop_down"_s, toneColor(Tone::Muted), 20, devicePixelRatioF()));
    m_clear->setIcon(icon(u"close"_s, Tone::Muted, 16));
}

} // namespace dazz
