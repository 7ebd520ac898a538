#pragma once

#include <exception>
#include <utility>
#include <variant>

#include <qcorofuture.h>

#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

namespace dazz {

// Runs `work` on a pool thread and resumes the caller on its own thread with the result, or
// rethrows what `work` threw. `work` is moved to the worker and must own everything it reads.
template <typename T, typename Work>
QCoro::Task<T> runInBackground(Work work)
{
    using Outcome = std::variant<T, std::exception_ptr>;
    // errors travel as values: QFuture keeps only QException subclasses
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
        try {
            return work();
        } catch (...) {
            return std::current_exception();
        }
    });
    Outcome outcome = co_await future;
    if (auto *error = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*error);
    co_return std::get<T>(std::move(outcome));
}

} // namespace dazz
