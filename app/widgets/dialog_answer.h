#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

class QDialog;

namespace dazz {

// Opens `dialog` window-modal and waits for its answer: the result code, or none when the
// dialog went away unanswered (its window closed under it). The dialog is still there when
// this ends with a code, until the caller next waits or ends; it is deleted then.
// Not for dialogs deleted on close: those may go before a queued wake-up reaches the waiter.
QCoro::Task<std::optional<int>> dialogAnswer(QDialog *dialog);

} // namespace dazz
