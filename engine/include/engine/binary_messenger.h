#pragma once

#include <functional>
#include <string>

#include "engine/value.h"

namespace dazz::engine {

// Carries encoded messages on named channels between the host and the module. Each side has
// its own messenger; what one side sends reaches the handler the other side set for the
// channel. Use it on the engine's thread only; nothing is delivered inside send().
class BinaryMessenger
{
public:
    // Called once with the answer; an empty answer means nobody handles the channel.
    using Reply = std::function<void(Bytes reply)>;
    // `reply` may be kept and called later, once, on the engine's thread.
    using MessageHandler = std::function<void(Bytes message, Reply reply)>;

    virtual ~BinaryMessenger() = default;
    BinaryMessenger(const BinaryMessenger &) = delete;
    BinaryMessenger &operator=(const BinaryMessenger &) = delete;

    // `reply` may be empty when the sender wants no answer.
    virtual void send(const std::string &channel, Bytes message, Reply reply = {}) = 0;
    // Replaces this side's handler for `channel`; an empty handler removes it.
    virtual void setMessageHandler(const std::string &channel, MessageHandler handler) = 0;

protected:
    BinaryMessenger() = default;
};

} // namespace dazz::engine
