#pragma once

#include <chrono>

#include <QCoroTask>

class QNetworkReply;

namespace dazz {

class Clock;

// Waits until `reply` finishes, aborting it when `limit` passes first (a total deadline, on
// `clock`). Returns false when it was aborted for the deadline. UI thread.
QCoro::Task<bool> finishWithin(QNetworkReply *reply, Clock &clock, std::chrono::milliseconds limit);

// The reply's body as text, decoded by the charset its content type names (UTF-8 otherwise).
QString replyText(QNetworkReply &reply, const QByteArray &body);

} // namespace dazz
