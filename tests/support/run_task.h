#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include <QCoroTask>

namespace dazz::test {
namespace detail {

// QCoro 0.8's waitFor drops what the task throws and then waits forever; the error is caught
// here and handed back instead.
template <typename T>
QCoro::Task<> catching(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace detail

// Runs a task to its end in a nested event loop; rethrows what it throws. Tests only.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::catching(std::move(task), &error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor(detail::catching<T>(std::move(task), &result, &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace dazz::test
