// A small application module for the host tests: fills the view, tells the test which
// arguments it got, forwards calls to the host's channels as the real module would, and
// records the host's "downloadProgress" calls.

#include <QLabel>
#include <QVBoxLayout>

#include "engine/method_channel.h"
#include "engine/module.h"
#include "runner/host_channels.h"

using namespace dazz::engine;
using namespace Qt::StringLiterals;

namespace {

// Flattens a reply into a plain map so that it can travel as the value of another reply: an error
// becomes {"kind":"error","code":...,"message":...}. The value of a success is passed on
// unchanged.
Value replyAsValue(const MethodReply &reply)
{
    if (const auto *success = std::get_if<MethodSuccess>(&reply))
        return ValueMap{{"kind", "success"}, {"value", success->value}};
    if (const auto *error = std::get_if<MethodError>(&reply))
        return ValueMap{{"kind", "error"}, {"code", error->code}, {"message", error->message}};
    return ValueMap{{"kind", "notImplemented"}};
}

} // namespace

extern "C" DAZZ_MODULE_EXPORT void dazzModuleMain(ModuleContext &context)
{
    // The view owns the layout and the label through Qt's parent relation, so neither is deleted
    // here.
    auto *layout = new QVBoxLayout(&context.view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(u"host test module"_s, &context.view);
    label->setAutoFillBackground(true);
    layout->addWidget(label);

    MethodChannel(context.messenger, "test/host")
        .invokeMethod(
            "started",
            ValueMap{{"arguments", ValueList(context.arguments.begin(), context.arguments.end())}});

    // Shared by the two handlers below, which go on running after this function has returned.
    auto progress = std::make_shared<ValueList>();
    MethodChannel(context.messenger, dazz::runner::kUpdaterChannelName)
        .setMethodCallHandler(
            [progress](const MethodCall &call, std::unique_ptr<MethodResult> result) {
                if (call.method == "downloadProgress") {
                    progress->push_back(call.arguments);
                    result->success();
                } else {
                    result->notImplemented();
                }
            });

    // Serves the test's own requests. "progress" returns the calls recorded so far in their order
    // of arrival; "call" sends a method to another channel and answers once that channel has
    // replied.
    MethodChannel(context.messenger, "test/module")
        .setMethodCallHandler([messenger = &context.messenger, progress](
                                  const MethodCall &call, std::unique_ptr<MethodResult> result) {
            if (call.method == "progress") {
                result->success(*progress);
                return;
            }
            // These point into `call`, so they are used before the handler returns. "channel" and
            // "method" are required and must be text; leaving out "arguments" sends an empty
            // Value.
            const Value *channel = call.arguments.find("channel");
            const Value *method = call.arguments.find("method");
            const Value *arguments = call.arguments.find("arguments");
            if (call.method != "call" || channel == nullptr || method == nullptr) {
                result->notImplemented();
                return;
            }
            // The answer is given later from a reply callback. A unique_ptr would make that
            // callback impossible to copy, so ownership moves to a shared_ptr that the callback
            // holds.
            std::shared_ptr<MethodResult> shared(std::move(result));
            // An error or a missing method on the target channel still comes back as success here,
            // with the real outcome under "kind". The test can so tell it apart from a failure of
            // "test/module" itself.
            MethodChannel(*messenger, *channel->getIf<std::string>())
                .invokeMethod(
                    *method->getIf<std::string>(),
                    arguments ? *arguments : Value(),
                    [shared](const MethodReply &reply) { shared->success(replyAsValue(reply)); });
        });
}
