#include "call_queue.h"

#include <QCoreApplication>
#include <QEvent>

namespace dazz::engine::detail {
namespace {

struct CallEvent final : QEvent
{
    static inline const auto kType = static_cast<QEvent::Type>(QEvent::registerEventType());

    explicit CallEvent(std::function<void()> queued)
        : QEvent(kType)
        , call(std::move(queued))
    {}

    std::function<void()> call;
};

} // namespace

void CallQueue::post(std::function<void()> call)
{
    // Qt deletes the event after delivery, or with this object when it never got there
    QCoreApplication::postEvent(this, new CallEvent(std::move(call)));
}

bool CallQueue::event(QEvent *event)
{
    if (event->type() != CallEvent::kType)
        return QObject::event(event);
    // the call may destroy this queue; it runs last and nothing here touches `this` after it
    const auto call = std::move(static_cast<CallEvent *>(event)->call);
    call();
    return true;
}

} // namespace dazz::engine::detail
