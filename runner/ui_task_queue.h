#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "win32_api.h"

namespace dazz::runner {

// Work for the window thread, queued from any thread: each post adds a task and posts the
// run-tasks message to the window; the window thread drains the queue when it gets it.
class UiTaskQueue
{
public:
    using Task = std::function<void()>;

    explicit UiTaskQueue(HWND window);

    // Any thread. The message is posted whether or not the window still exists.
    void Post(Task task);
    // Window thread: runs what is queued now, first queued first; tasks queued meanwhile wait
    // for their own message.
    void Drain();

private:
    HWND m_window;
    std::mutex m_mutex;
    std::deque<Task> m_tasks;
};

} // namespace dazz::runner
