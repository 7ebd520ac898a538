#include "ui_task_queue.h"

#include "win32_window.h"

namespace dazz::runner {

UiTaskQueue::UiTaskQueue(HWND window)
    : m_window(window)
{}

void UiTaskQueue::Post(Task task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // Fails once the window is gone: nobody will run the tasks then, and as they hold the
    // updater state that holds this queue, keeping them would keep both alive for ever.
    if (PostMessageW(m_window, kRunUiTasksMessage, 0, 0) == FALSE) {
        std::deque<Task> dropped;
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_tasks);
    }
}

void UiTaskQueue::Drain()
{
    std::deque<Task> tasks;
    {
        const std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
    }
    // no lock while they run: a task may queue another
    for (Task &task : tasks)
        task();
}

} // namespace dazz::runner
