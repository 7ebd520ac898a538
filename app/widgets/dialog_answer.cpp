#include "widgets/dialog_answer.h"

#include <coroutine>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace dazz {

namespace {

struct Waiter
{
    QPointer<QDialog> dialog;
    std::coroutine_handle<> waiting;
    std::optional<int> answer;
    bool ended = false;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
    QPointer<QWidget> focusBefore;
};

// A window-modal dialog leaves the focus wherever the window manager puts it: back to what
// had it, so the page's keys (Esc, Ctrl+S, Ctrl+F) work without a click.
void returnFocusAfterDialog(const Waiter &waiter)
{
    QWidget *before = waiter.focusBefore.data();
    if (!before || !before->isVisible() || !before->isEnabled())
        return;
    before->window()->activateWindow();
    before->setFocus(Qt::OtherFocusReason);
}

// Resumes the waiter from the event loop, not from inside the dialog's own signal, and only
// then lets the dialog go: a deletion queued before the wake-up may run first.
void end(const std::shared_ptr<Waiter> &waiter)
{
    if (waiter->ended)
        return;
    waiter->ended = true;
    QObject::disconnect(waiter->finished);
    QObject::disconnect(waiter->destroyed);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [waiter] {
            returnFocusAfterDialog(*waiter);
            if (waiter->waiting)
                waiter->waiting.resume();
            if (waiter->dialog)
                waiter->dialog->deleteLater();
        },
        Qt::QueuedConnection);
}

struct AnswerAwaiter
{
    QPointer<QDialog> dialog;
    std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();

    bool await_ready() const noexcept { return dialog.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter->waiting = handle;
        waiter->dialog = dialog;
        waiter->focusBefore = QApplication::focusWidget();
        const std::shared_ptr<Waiter> shared = waiter;
        QDialog *const shown = dialog.data();
        waiter->finished = QObject::connect(shown, &QDialog::finished, [shared](int code) {
            shared->answer = code;
            end(shared);
        });
        waiter->destroyed = QObject::connect(shown, &QObject::destroyed, [shared] { end(shared); });
        shown->open();
    }

    std::optional<int> await_resume() const { return waiter->answer; }
};

} // namespace

QCoro::Task<std::optional<int>> dialogAnswer(QDialog *dialog)
{
    AnswerAwaiter awaiter{dialog};
    co_return co_await awaiter;
}

} // namespace dazz
