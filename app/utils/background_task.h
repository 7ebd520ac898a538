#pragma once

#include <exception>
#include <utility>
#include <variant>

#include <qcorofuture.h>

#include <QCoroTask>
#include <QThreadPool>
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

// A deleter for smart pointers that frees on a pool thread, wherever the last owner lets go:
// thousands of entries take the allocator longer than a frame. Only for plain data; nothing
// that belongs to a thread (QObjects, timers, callbacks into the UI).
struct DeleteInBackground
{
    template <typename T>
    void operator()(T *value) const
    {
        // the pool is gone once the application object is
        if (QThreadPool *pool = QThreadPool::globalInstance())
            pool->start([value] { delete value; });
        else
            delete value;
    }
};

// Moves `value` to a pool thread to be freed there; see DeleteInBackground.
template <typename T>
void releaseInBackground(T value)
{
    DeleteInBackground{}(new T(std::move(value)));
}

} // namespace dazz
