#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include <QCoroTask>

namespace dazz::test {
namespace detail {

// A task's own result cannot be an exception_ptr: QCoro keeps its error in the same variant.
struct Caught
{
    std::exception_ptr error;
};

// QCoro::waitFor never quits its loop when the task throws, so the error is caught here.
template <typename T, typename Slot>
QCoro::Task<Caught> runCatching(QCoro::Task<T> task, Slot *result)
{
    Caught caught;
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            result->emplace(co_await std::move(task));
    } catch (...) {
        caught.error = std::current_exception();
    }
    co_return caught;
}

} // namespace detail

// Runs a task to its end in a nested event loop; rethrows what it throws. Tests only.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    using Slot = std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>;
    Slot result;
    const auto caught = QCoro::waitFor(detail::runCatching<T>(std::move(task), &result));
    if (caught.error)
        std::rethrow_exception(caught.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace dazz::test
