#pragma once

#include <QLoggingCategory>

namespace dazz::engine {

// The engine's log lines go through Qt's message handler, which the app forwards to its logger.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)

} // namespace dazz::engine
