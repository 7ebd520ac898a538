#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

class QDialog;

namespace dazz {

// Opens `dialog` window-modal and waits for its answer: the result code, or none when the
// dialog went away unanswered (its window closed under it). The dialog is still there when
// this ends with a code, so the caller reads it at once; the event loop deletes it after.
// Not for dialogs deleted on close: those go before a queued wake-up could reach the waiter.
QCoro::Task<std::optional<int>> dialogAnswer(QDialog *dialog);

} // namespace dazz
