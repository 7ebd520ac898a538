/*
 * Swaps the text of a button for a centred spinner and back, keeping the button's size hint. A
 * label set while busy is only stored, and setBusy(false) then shows it.
 */
#include "widgets/busy_button.h"

#include "widgets/desktop_button_spinner.h"

namespace dazz {

BusyButton::BusyButton(QWidget *parent)
    : QPushButton(parent)
    , m_spinner(new DesktopButtonSpinner(this))
{
    m_spinner->hide();
}

void BusyButton::setLabel(const QString &label)
{
    m_label = label;
    if (!m_busy)
        setText(label);
    updateGeometry();
}

void BusyButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    // Measured before m_busy changes and the text is emptied; afterwards sizeHint() would answer
    // with m_idleHint itself.
    if (busy)
        m_idleHint = sizeHint();
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_spinner->setVisible(busy);
    placeSpinner();
}

QSize BusyButton::sizeHint() const
{
    // the size of the label even while the spinner shows, so the layout does not jump
    const QSize hint = m_busy ? m_idleHint : QPushButton::sizeHint();
    // The height has room for the spinner even when idle, so becoming busy never needs more.
    return hint.expandedTo({0, DesktopButtonSpinner::kSize});
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeSpinner();
}

void BusyButton::placeSpinner()
{
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

} // namespace dazz
