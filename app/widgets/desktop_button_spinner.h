#pragma once

#include <optional>

#include <QColor>
#include <QWidget>

class QTimer;

namespace dazz {

// The small circular progress mark that stands in a button's place while its action runs:
// 18 by 18 px with a 2-px stroke, drawn in the button's text colour. Turns only while shown.
// A larger one, or one in its own colour, marks work that has no button (a check running).
class DesktopButtonSpinner final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 18;
    static constexpr int kStroke = 2;

    explicit DesktopButtonSpinner(QWidget *parent = nullptr, int size = kSize);

    QSize sizeHint() const override;

    void setColor(const QColor &color);

    bool turning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_size;
    std::optional<QColor> m_color;
    int m_angle = 0;
};

} // namespace dazz
