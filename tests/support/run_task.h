#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoroTask>

namespace dazz::test {

namespace detail {

// QCoro::waitFor never quits its loop when the task throws after suspending, and it needs a
// default-constructible result; this wrapper catches the error and holds the result in an
// optional.
template <typename T>
QCoro::Task<std::optional<T>> guarded(QCoro::Task<T> task, std::exception_ptr *error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> guarded(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

} // namespace detail

// Runs a task to its end in a nested event loop; rethrows what it throws. Tests only.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    auto result = QCoro::waitFor(detail::guarded(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace dazz::test
