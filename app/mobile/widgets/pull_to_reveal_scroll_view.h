#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;

namespace dazz {

// A scrolling content with a top item of a fixed height that stays hidden above it until
// the user pulls the content down at its top (a wheel turn up, or a drag down by a finger's
// width); scrolling down from the top hides it again, unless the item holds the focus.
// UI thread.
class PullToRevealScrollView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPullDistance = 40;

    PullToRevealScrollView(QWidget *topItem,
                           int topHeight,
                           QAbstractScrollArea *content,
                           QWidget *parent = nullptr);

    bool isRevealed() const;
    void setRevealed(bool revealed);

    QWidget *topItem() const { return m_top; }

    QAbstractScrollArea *content() const { return m_content; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;

    QWidget *m_top;
    QAbstractScrollArea *m_content;
    int m_pressY = -1;
};

} // namespace dazz
