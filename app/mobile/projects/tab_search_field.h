#pragma once

#include <functional>

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace dazz {

class AppLocalizations;

// The search field at the top of the phone tabs: a search icon, one line of text, then a
// clear button while there is text and, when offered, the kit-check button. Every change
// reports the whole text. UI thread.
class TabSearchField final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    // `hint` empty: "Search". `kitCheck` true shows the kit-check button (the caller has
    // checked that the kit check is on and allowed here); setKitCheckShown() changes that.
    TabSearchField(const AppLocalizations &l10n,
                   const QString &hint,
                   bool kitCheck,
                   QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }

    QToolButton *clearButton() const { return m_clear; }

    // Null until the button is first shown; hidden while the kit check is off again.
    QToolButton *kitCheckButton() const { return m_kitCheck; }

    void setKitCheckShown(bool shown);

    void setText(const QString &text);
    void retranslate(const AppLocalizations &l10n, const QString &hint);

Q_SIGNALS:
    void textChanged(const QString &text);
    void kitCheckRequested();

private:
    void render();

    QLineEdit *m_edit;
    QToolButton *m_clear;
    QToolButton *m_kitCheck = nullptr;
    QString m_kitCheckTip;
};

} // namespace dazz
