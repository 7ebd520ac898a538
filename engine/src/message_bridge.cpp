/*
 * Links two messengers, index 0 for the host and 1 for the module, by queueing deliveries and
 * replies on one CallQueue. send() posts to the opposite side; deliver() later finds that side's
 * handler and gives it a responder that queues the answer back. The handler is looked up at
 * delivery, so one set after send() but before the event loop gets there still receives the
 * message.
 */
#include "engine/message_bridge.h"

#include <array>
#include <map>

#include <QThread>

#include "call_queue.h"
#include "engine_log.h"

namespace dazz::engine {

Q_LOGGING_CATEGORY(lcEngine, "dazz.engine")

struct MessageBridge::Impl
{
    class Side final : public BinaryMessenger
    {
    public:
        Side(Impl &bridge, int index)
            : m_bridge(bridge)
            , m_index(index)
        {}

        void send(const std::string &channel, Bytes message, Reply reply) override
        {
            // The target is the other side: 1 - 0 = 1 from the host, 1 - 1 = 0 from the module.
            m_bridge.post(1 - m_index, channel, std::move(message), std::move(reply));
        }

        void setMessageHandler(const std::string &channel, MessageHandler handler) override
        {
            auto &handlers = m_bridge.handlers[static_cast<std::size_t>(m_index)];
            if (handler) {
                handlers[channel] = std::move(handler);
            } else {
                handlers.erase(channel);
            }
        }

    private:
        Impl &m_bridge;
        int m_index;
    };

    void post(int target, const std::string &channel, Bytes message, BinaryMessenger::Reply reply)
    {
        Q_ASSERT_X(QThread::currentThread() == context.thread(),
                   "MessageBridge",
                   "messages are sent on the engine's thread");
        // A plain `this` is enough here: the queue is a member of Impl, so a call still queued
        // cannot outlive it.
        context.post([this,
                      target,
                      channel,
                      message = std::move(message),
                      reply = std::move(reply)]() mutable {
            deliver(target, channel, std::move(message), std::move(reply));
        });
    }

    // Wraps the sender's reply so that it runs later from the event loop and at most once.
    // std::function copies share `pending`, so the first answer through any copy empties it for
    // all of them. Impl is held weakly, so a kept reply does not keep the bridge alive.
    BinaryMessenger::Reply responder(BinaryMessenger::Reply reply) const
    {
        if (!reply)
            return [](const Bytes &) {};
        auto pending = std::make_shared<BinaryMessenger::Reply>(std::move(reply));
        return [weak = self, pending](Bytes answer) {
            const auto impl = weak.lock();
            if (!impl || !*pending)
                return; // the engine is gone, or this is a second answer (reported above us)
            Q_ASSERT_X(QThread::currentThread() == impl->context.thread(),
                       "MessageBridge",
                       "replies are sent on the engine's thread");
            impl->context.post([once = std::exchange(*pending, {}),
                                answer = std::move(answer)]() mutable { once(std::move(answer)); });
        };
    }

    void
    deliver(int target, const std::string &channel, Bytes message, BinaryMessenger::Reply reply)
    {
        auto respond = responder(std::move(reply));
        const auto &sideHandlers = handlers[static_cast<std::size_t>(target)];
        const auto it = sideHandlers.find(channel);
        if (it == sideHandlers.end()) {
            // No bytes is the answer that codec::decodeReply() turns into MethodNotImplemented.
            respond({});
            return;
        }
        // a copy: the handler may replace itself, or end the engine, while it runs; `channel`
        // lives in the queued call, which outlives this one
        const BinaryMessenger::MessageHandler handler = it->second;
        try {
            handler(std::move(message), std::move(respond));
        } catch (const std::exception &e) {
            qCCritical(
                lcEngine, "message handler failed: channel=%s: %s", channel.c_str(), e.what());
        }
    }

    detail::CallQueue context; // deliveries still queued die with it
    std::array<std::map<std::string, BinaryMessenger::MessageHandler>, 2> handlers;
    Side host{*this, 0};
    Side module{*this, 1};
    std::weak_ptr<Impl> self;
};

MessageBridge::MessageBridge()
    : m_impl(std::make_shared<Impl>())
{
    // Impl's constructor cannot set this itself, because the shared_ptr that owns it does not
    // exist until make_shared returns.
    m_impl->self = m_impl;
}

MessageBridge::~MessageBridge() = default;

BinaryMessenger &MessageBridge::hostSide()
{
    return m_impl->host;
}

BinaryMessenger &MessageBridge::moduleSide()
{
    return m_impl->module;
}

} // namespace dazz::engine
