#pragma once

#include <functional>

#include <QCoroTask>
#include <QString>

namespace dazz {

// Where escaping errors of fire-and-forget work are reported (the crash reporter installs
// itself here): reason, the error's text form.
using BackgroundErrorReporter = std::function<void(const QString &reason, const QString &error)>;
void setBackgroundErrorReporter(BackgroundErrorReporter reporter);

// Runs a task nobody awaits. An exception that escapes it is logged with `what` and reported;
// nothing is lost silently.
void fireAndForget(QCoro::Task<> task, QString what);

} // namespace dazz
