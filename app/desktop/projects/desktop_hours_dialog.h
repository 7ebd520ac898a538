#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "models/time_entry_draft.h"

class QWidget;

namespace dazz {

class Clock;

// What the hours dialog shows and whom it tells. It stores nothing: `save` gets the
// confirmed entry, `onDiscard` runs after a discard, each once the dialog has closed.
struct HoursDialogOptions
{
    QString title;
    std::function<void(const TimeEntryDraft &)> save;
    std::optional<TimeEntryDraft> initial; // none: a new hour ending now
    bool allowBreaks = true;
    std::optional<QString> message;
    std::optional<QString> cancelLabel; // none: "Cancel"
    std::function<void()> onDiscard;    // empty: no Discard button
    const Clock *clock = nullptr;       // null: the system's
    // A warning shown under the editor while the entry shares time with another session;
    // empty: no check. Saving stays possible: the shared time counts once in every total.
    std::function<std::optional<QString>(const TimeEntryDraft &)> overlapWarning;
};

// Opens the 480-wide dialog on the navigator nearest to `from`; completes when it has
// closed, however that happened. UI thread.
QCoro::Task<> showDesktopHoursDialog(QWidget *from, HoursDialogOptions options);

} // namespace dazz
