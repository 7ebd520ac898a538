#pragma once

#include <string>

namespace dazz::crash {

// The process's fatal-error handler: once armed, the first fatal signal, unhandled exception
// or std::terminate writes one crash record {"signal": n} or {"exception": code} with
// {"time": seconds} at the given path, then the process ends as it would have. False when
// the path cannot be kept. Free of Qt; the handler itself allocates nothing.
bool armCrashHandler(const std::string &recordPath);
void disarmCrashHandler();

} // namespace dazz::crash
