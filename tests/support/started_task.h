#pragma once

#include <optional>

#include <QCoroTask>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace dazz::test {

// A task started now and left to run while the test drives the UI (a dialog it opened, say);
// ended() waits for it within a bound, so a task that never resumes fails instead of hanging.
template <typename T>
class StartedTask
{
public:
    explicit StartedTask(QCoro::Task<T> task)
        : m_runner(run(std::move(task)))
    {}

    bool ended(int milliseconds = 5000)
    {
        return QTest::qWaitFor([this] { return m_value.has_value(); }, milliseconds);
    }

    const T &value() const { return *m_value; }

private:
    QCoro::Task<> run(QCoro::Task<T> task) { m_value.emplace(co_await std::move(task)); }

    std::optional<T> m_value;
    QCoro::Task<> m_runner;
};

// What a user does: the event loop delivers the click, so what the click queues runs in the
// order it does in the app (a test's direct click leaves deletions for later).
inline void clickFromTheEventLoop(QWidget *widget)
{
    QTimer::singleShot(0, widget, [widget] { QTest::mouseClick(widget, Qt::LeftButton); });
}

inline void keyFromTheEventLoop(QWidget *widget, Qt::Key key)
{
    QTimer::singleShot(0, widget, [widget, key] { QTest::keyClick(widget, key); });
}

} // namespace dazz::test
