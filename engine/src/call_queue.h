#pragma once

#include <functional>

#include <QObject>

namespace dazz::engine::detail {

// Runs functions later from the event loop of its thread, in the order posted. What is still
// queued when it is destroyed never runs. Post from its own thread.
class CallQueue final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void post(std::function<void()> call);

protected:
    bool event(QEvent *event) override;
};

} // namespace dazz::engine::detail
