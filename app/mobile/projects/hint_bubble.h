#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

namespace dazz {

// A one-time hint laid over a screen: a dark card in either theme with a pointer above it,
// whose tip stands `pointerFromRight` from the card's right edge, the title, the text and a
// "Got it" button that emits gotIt(). The bubble paints its own texts. UI thread.
class HintBubble final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPointerHeight = 8;
    static constexpr int kMaxWidth = 300;

    HintBubble(int pointerFromRight, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &text, const QString &gotIt);
    // Stands the bubble `top` below its parent's top, `right` from its right edge.
    void place(int top, int right);

    QString title() const { return m_title; }

    QString text() const { return m_text; }

    QPushButton *gotItButton() const { return m_gotIt; }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void gotIt();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont titleFont() const;
    QFont textFont() const;
    int titleHeight(int width) const;
    int textHeight(int width) const;

    int m_pointerFromRight;
    QString m_title;
    QString m_text;
    QPushButton *m_gotIt;
};

} // namespace dazz
