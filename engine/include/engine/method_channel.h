#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/binary_messenger.h"
#include "engine/method_codec.h"

namespace dazz::engine {

// The answer to one method call. Exactly one of success(), error() or notImplemented() is
// called, once; a second answer is a programming error: it asserts in debug builds and is
// logged and ignored otherwise. The owner may keep it (shared, too) and answer later, on the
// engine's thread.
class MethodResult
{
public:
    using Answer = std::function<void(MethodReply reply)>;

    // `what` names the call in the log ("channel.method").
    MethodResult(Answer answer, std::string what);
    MethodResult(const MethodResult &) = delete;
    MethodResult &operator=(const MethodResult &) = delete;

    void success(Value value = {});
    void error(std::string code, std::string message);
    void notImplemented();

    bool isAnswered() const;

private:
    friend class MethodChannel;
    struct State;
    std::shared_ptr<State> m_state; // the channel answers through it when a handler throws
};

// A named channel of method calls on one side's messenger, using the method codec. The handler
// stays installed when this object goes away; set an empty handler to remove it.
class MethodChannel
{
public:
    using Handler =
        std::function<void(const MethodCall &call, std::unique_ptr<MethodResult> result)>;
    using ReplyHandler = std::function<void(MethodReply reply)>;

    MethodChannel(BinaryMessenger &messenger, std::string name);

    const std::string &name() const { return m_name; }

    // A handler that throws has its call answered with the error "handler_failed".
    void setMethodCallHandler(Handler handler);
    // `onReply` may be empty when no answer is wanted; it is called once, never inside this call.
    void
    invokeMethod(const std::string &method, const Value &arguments = {}, ReplyHandler onReply = {});

private:
    BinaryMessenger &m_messenger;
    std::string m_name;
};

} // namespace dazz::engine
