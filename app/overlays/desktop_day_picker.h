#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>

class QWidget;

namespace dazz {

// A month calendar in a popover under `anchor`, offering the days from `first` to `last` and
// starting on `initial` (moved into that range). The day clicked or entered, or none when the
// popover closed otherwise. UI thread.
QCoro::Task<std::optional<QDate>>
pickDesktopDay(QWidget *anchor, QDate initial, QDate first, QDate last);

} // namespace dazz
