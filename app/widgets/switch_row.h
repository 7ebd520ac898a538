#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace dazz {

// One line of text with an on/off switch at its right end; the whole row is one checkable
// button, toggled by a click, Space or Enter. The track takes the primary colour when on and
// the thumb slides over. UI thread.
class SwitchRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SwitchRow(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The track's place in the row, for tests and hit checks.
    QRect trackRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(bool on);

    QVariantAnimation *m_slide;
    double m_position = 0; // 0 off, 1 on
};

} // namespace dazz
