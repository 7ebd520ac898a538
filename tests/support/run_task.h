#pragma once

#include <QCoroTask>

namespace dazz::test {

// Runs a task to its end in a nested event loop; rethrows what it throws. Tests only.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace dazz::test
