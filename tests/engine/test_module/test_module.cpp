// A small application module for the engine tests: fills the view with one opaque label,
// tells the host it started and answers calls on its own channel.

#include <QLabel>
#include <QVBoxLayout>

#include "engine/method_channel.h"
#include "engine/module.h"
#include "engine/plugin_registry.h"
#include "greeter_api.h"

using namespace dazz::engine;
using namespace Qt::StringLiterals;

extern "C" DAZZ_MODULE_EXPORT void dazzModuleMain(ModuleContext &context)
{
    auto *layout = new QVBoxLayout(&context.view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(&context.view);
    label->setObjectName(u"moduleLabel"_s);
    label->setAutoFillBackground(true); // covers the whole view, so the view itself is not painted
    std::string joined;
    for (const auto &argument : context.arguments)
        joined += (joined.empty() ? "" : " ") + argument;
    label->setText(QString::fromStdString(joined));
    layout->addWidget(label);

    ValueList arguments(context.arguments.begin(), context.arguments.end());
    MethodChannel host(context.messenger, "test/host");
    host.invokeMethod(
        "started", ValueMap{{"assets", context.assetsPath}, {"arguments", std::move(arguments)}});

    MethodChannel own(context.messenger, "test/module");
    own.setMethodCallHandler(
        [plugins = &context.plugins](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            if (call.method == "echo") {
                result->success(call.arguments);
            } else if (call.method == "greet") {
                const auto greeter = plugins->api<dazz::test::GreeterApi>("greeter");
                const auto *name = call.arguments.getIf<std::string>();
                if (greeter && name) {
                    result->success(greeter->greet(*name));
                } else {
                    result->error("no_greeter", "the greeter plugin is not there");
                }
            } else {
                result->notImplemented();
            }
        });
}
