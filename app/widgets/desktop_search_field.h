#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;
class QToolButton;

namespace dazz {

// The search box of desktop toolbars: a magnifier, a one-line field and a clear button that
// shows only while there is text. Every edit is reported at once; Enter only drops the
// focus. What clearing does is the page's (clearRequested). The page reads and moves the
// focus through lineEdit().
class DesktopSearchField final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit DesktopSearchField(int width, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }

    QToolButton *clearButton() const { return m_clear; }

    void setHintText(const QString &hint);

Q_SIGNALS:
    void textChanged(const QString &text);
    void clearRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_clear;
};

} // namespace dazz
