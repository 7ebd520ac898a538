#pragma once

#include <QWidget>

class QTimer;

namespace dazz {

// The small circular progress mark that stands in a button's place while its action runs:
// 18 by 18 px with a 2-px stroke, drawn in the button's text colour. Turns only while shown.
class DesktopButtonSpinner final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 18;
    static constexpr int kStroke = 2;

    explicit DesktopButtonSpinner(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
};

} // namespace dazz
