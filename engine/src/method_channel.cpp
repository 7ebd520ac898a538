/*
 * Puts method calls and their replies on a BinaryMessenger as codec bytes. invokeMethod() encodes
 * and sends a call; on the receiving side the lambda from setMethodCallHandler() decodes it,
 * passes the handler a MethodResult and encodes what that result is answered with. Malformed
 * calls, handlers that throw a std::exception and replies nested too deeply are turned into
 * MethodError answers, so that the caller still hears back.
 */
#include "engine/method_channel.h"

#include <atomic>

// g++ 12 at -O2 reports moved std::variant alternatives as maybe uninitialized (a false
// positive of its inliner); the code below moves values into replies all the time.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine_log.h"

namespace dazz::engine {
namespace {

// A reply too deeply nested to encode still answers the call, with an error.
Bytes encodeReplyOrError(const MethodReply &reply, const std::string &what)
{
    try {
        return codec::encodeReply(reply);
    } catch (const CodecError &e) {
        qCCritical(lcEngine, "reply cannot be encoded: %s: %s", what.c_str(), e.what());
        // This second encoding cannot hit the nesting limit, since an error is just two strings
        // and no nested value.
        return codec::encodeReply(MethodError{"unencodable_reply", e.what()});
    }
}

} // namespace

struct MethodResult::State
{
    void answer(MethodReply reply)
    {
        // exchange() reads and sets the flag in one step before onAnswer runs, so an answer given
        // from inside that callback already counts as the second one.
        if (answered.exchange(true)) {
            qCCritical(lcEngine, "method call answered twice: %s", what.c_str());
            Q_ASSERT_X(false, "MethodResult", "method call answered twice");
            return;
        }
        // An empty Answer is accepted; the call is then marked as answered and nothing else
        // happens.
        if (onAnswer)
            onAnswer(std::move(reply));
    }

    Answer onAnswer;
    std::string what;
    std::atomic<bool> answered{false};
};

MethodResult::MethodResult(Answer answer, std::string what)
    : m_state(std::make_shared<State>())
{
    m_state->onAnswer = std::move(answer);
    m_state->what = std::move(what);
}

bool MethodResult::isAnswered() const
{
    return m_state->answered.load();
}

void MethodResult::success(Value value)
{
    m_state->answer(MethodSuccess{std::move(value)});
}

void MethodResult::error(std::string code, std::string message)
{
    m_state->answer(MethodError{std::move(code), std::move(message)});
}

void MethodResult::notImplemented()
{
    m_state->answer(MethodNotImplemented{});
}

MethodChannel::MethodChannel(BinaryMessenger &messenger, std::string name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!handler) {
        m_messenger.setMessageHandler(m_name, {});
        return;
    }
    // The lambda owns its name and handler and does not capture `this`, because it stays installed
    // after the channel object is gone.
    m_messenger.setMessageHandler(
        m_name,
        [name = m_name, handler = std::move(handler)](const Bytes &message,
                                                      BinaryMessenger::Reply reply) {
            MethodCall call;
            try {
                call = codec::decodeMethodCall(message);
            } catch (const CodecError &e) {
                qCCritical(
                    lcEngine, "malformed method call: channel=%s: %s", name.c_str(), e.what());
                // The handler never sees a call that cannot be decoded; the caller gets the error
                // instead.
                reply(codec::encodeReply(MethodError{"malformed_call", e.what()}));
                return;
            }
            // Both the log name and the result's name join channel and method, so channel "audio"
            // with method "play" reads "audio.play".
            auto result = std::make_unique<MethodResult>(
                [reply = std::move(reply), what = name + '.' + call.method](
                    const MethodReply &answer) { reply(encodeReplyOrError(answer, what)); },
                name + '.' + call.method);
            // the handler owns the result; the state lets us answer when it throws
            const auto state = result->m_state;
            try {
                handler(call, std::move(result));
            } catch (const std::exception &e) {
                qCCritical(lcEngine,
                           "method handler failed: %s.%s: %s",
                           name.c_str(),
                           call.method.c_str(),
                           e.what());
                // A handler may answer first and throw afterwards. Without this test that would
                // count as a second answer and assert in debug builds.
                if (!state->answered.load())
                    state->answer(MethodError{"handler_failed", e.what()});
            }
        });
}

void MethodChannel::invokeMethod(const std::string &method,
                                 const Value &arguments,
                                 ReplyHandler onReply)
{
    BinaryMessenger::Reply reply;
    if (onReply) {
        // A missing handler on the other side also ends up here: its empty answer decodes to
        // MethodNotImplemented.
        reply = [onReply = std::move(onReply)](const Bytes &answer) {
            try {
                onReply(codec::decodeReply(answer));
            } catch (const CodecError &e) {
                onReply(MethodError{"malformed_reply", e.what()});
            }
        };
    }
    // Encoding happens before send() is entered, so arguments nested too deeply throw CodecError
    // to the caller and nothing is sent.
    m_messenger.send(
        m_name, codec::encodeMethodCall(MethodCall{method, arguments}), std::move(reply));
}

} // namespace dazz::engine
