#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "call_queue.h"
#include "engine/message_bridge.h"
#include "engine/module.h"
#include "engine/plugin_registry.h"
#include "engine/view_controller.h"
#include "view_widget.h"

namespace dazz::engine::detail {

// Everything one engine owns. Members are declared in the order they may be torn down last:
// the view (and with it what the module keeps) goes first, then the plugins, then the bridge.
struct EngineCore
{
    EngineCore(int width, int height, std::vector<std::string> entryArguments, std::string assets);
    ~EngineCore();
    EngineCore(const EngineCore &) = delete;
    EngineCore &operator=(const EngineCore &) = delete;

    // Runs the module's entry point from the event loop.
    void start(ModuleEntryPoint entryPoint);

    MessageBridge bridge;
    View viewHandle{*this};
    Engine engineHandle{*this};
    PluginRegistry plugins{bridge.hostSide(), &viewHandle};
    std::vector<std::string> arguments;
    std::string assetsPath;
    QPointer<ViewWidget> view;
    std::unique_ptr<ModuleContext> context;
    CallQueue starter; // the queued start dies with the engine
};

} // namespace dazz::engine::detail
