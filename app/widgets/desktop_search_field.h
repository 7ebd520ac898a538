#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;
class QToolButton;

namespace dazz {

// The search box of desktop toolbars: a magnifier, a one-line field and a clear button that
// shows only while there is text. Every edit is reported at once; Enter only drops the
// focus. What clearing does is the page's (clearRequested). The page reads and moves the
// focus through lineEdit(). Where the hint does not fit the width the field has, it shows
// the short hint instead, so that no hint shows cut.
class DesktopSearchField final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit DesktopSearchField(int width, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }

    QToolButton *clearButton() const { return m_clear; }

    // `shortHint` (such as "Search") stands in where `hint` would not fit; none keeps `hint`.
    void setHintText(const QString &hint, const QString &shortHint = {});

    // The width at which the whole hint shows.
    int widthShowingHint() const;
    // The width at which the short hint (else the hint) still shows whole.
    int leastWidth() const;

Q_SIGNALS:
    void textChanged(const QString &text);
    void clearRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int widthShowing(const QString &hint) const;
    void showFittingHint();

    QLineEdit *m_edit;
    QToolButton *m_clear;
    QString m_hint;
    QString m_shortHint;
};

} // namespace dazz
