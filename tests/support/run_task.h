#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

#include <QCoroTask>
#include <QEventLoop>

namespace dazz::test {
namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// QCoro::waitFor never returns when the task throws; this one records the exception.
template <typename T>
QCoro::Task<> runTaskInto(QCoro::Task<T> task,
                          std::optional<Stored<T>> *result,
                          std::exception_ptr *error,
                          bool *done,
                          QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result->emplace();
        } else {
            result->emplace(co_await std::move(task));
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace detail

// A task that is done at once with `value`, for providers a test answers straight away.
template <typename T>
QCoro::Task<T> readyTask(T value)
{
    co_return value;
}

// Runs a task to its end in a nested event loop; rethrows what it throws. Tests only.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<detail::Stored<T>> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runTaskInto<T>(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace dazz::test
