#pragma once

#include <QPushButton>
#include <QString>

namespace dazz {
class DesktopButtonSpinner;

// A push button that shows a DesktopButtonSpinner in place of its label while busy, and is
// disabled then. The label comes back when busy ends.
class BusyButton final : public QPushButton
{
    Q_OBJECT
public:
    explicit BusyButton(QWidget *parent = nullptr);

    void setLabel(const QString &label);

    const QString &label() const { return m_label; }

    void setBusy(bool busy);

    bool isBusy() const { return m_busy; }

    DesktopButtonSpinner *spinner() const { return m_spinner; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    DesktopButtonSpinner *m_spinner;
    QString m_label;
    QSize m_idleHint;
    bool m_busy = false;
};

} // namespace dazz
