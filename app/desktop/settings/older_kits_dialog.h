#pragma once

#include <optional>

#include <QCoroTask>
#include <QFrame>

#include "models/currency.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;

namespace dazz {

// What happens to the kits whose prices follow the default currency when it changes.
enum class OlderKitsChoice
{
    Keep,   // they keep the previous currency as their own
    Follow, // they show the new one
};

// Asks that question: title, text, the highlighted keep choice, the follow choice and Cancel.
// At most 400 px wide with 20-px corners; its content scrolls in a low window. Shown on the
// window's root layer; closing it any other way than by a choice gives none. UI thread.
class OlderKitsDialog final : public QFrame
{
    Q_OBJECT
public:
    OlderKitsDialog(int count, Currency previous, Currency next, QWidget *parent = nullptr);

    QAbstractButton *keepButton() const { return m_keep; }

    QAbstractButton *followButton() const { return m_follow; }

    QPushButton *cancelButton() const { return m_cancel; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void retranslate();

    int m_count;
    Currency m_previous;
    Currency m_next;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QAbstractButton *m_keep;
    QAbstractButton *m_follow;
    QPushButton *m_cancel;
};

// The name of the dialog's route.
inline constexpr char kOlderKitsRouteName[] = "Older Kits Dialog";

// Opens the dialog over the whole window; completes with the choice, or none.
QCoro::Task<std::optional<OlderKitsChoice>>
showOlderKitsDialog(QWidget *from, int count, Currency previous, Currency next);

} // namespace dazz
