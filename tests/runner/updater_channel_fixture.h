/*
 * Lets a test speak to the updater channel from the application module's side: a call goes to the
 * test module inside an EngineWindow, which passes it on to the channel and sends the outcome back
 * as a map. A derived fixture must call createWindow with its update framework first, since the
 * calls go through that window. Replies arrive while messages are pumped.
 */
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>

#include "engine/view_controller.h"
#include "engine_window.h"
#include "runner/host_channels.h"
#include "runner_test_support.h"

namespace dazz::engine {

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of Value.
inline void PrintTo(const Value &value, std::ostream *out)
{
    *out << toDebugString(value);
}

} // namespace dazz::engine

namespace dazz::test {

// The main window with the test module, over the given update framework; the test makes the
// module's calls to the updater channel and reads what reached the module.
class UpdaterChannelFixture : public testing::Test
{
protected:
    using Value = engine::Value;
    using ValueMap = engine::ValueMap;

    void createWindow(runner::UpdateManagerFactory factory)
    {
        m_window = std::make_unique<runner::EngineWindow>(hostTestProject(), std::move(factory));
        EXPECT_TRUE(m_window->Create(TEXT("DazzLoom"), {10, 10}, {1280, 720}));
        m_handle = m_window->GetHandle();
    }

    static Value feedArguments(const std::string &feed)
    {
        // The number 3 is no valid header value: the channel is expected to drop it and keep the
        // string beside it.
        return ValueMap{{"feedUrl", feed},
                        {"headers", ValueMap{{"X-DazzLoom-Uid", "u1"}, {"bad", 3}}}};
    }

    // Starts a call from the module; the reply lands in the returned slot.
    std::shared_ptr<std::optional<Value>> start(const std::string &method, Value args)
    {
        // Caller and callback share the slot, so a reply may come after the caller has let go of
        // it. An error from the updater still arrives as a success, with kind "error" in the map;
        // if the module's own reply is no success, the slot stays empty and call runs into the
        // guard time.
        auto reply = std::make_shared<std::optional<Value>>();
        engine::MethodChannel(m_window->viewController()->engine()->messenger(), "test/module")
            .invokeMethod("call",
                          ValueMap{{"channel", runner::kUpdaterChannelName},
                                   {"method", method},
                                   {"arguments", args}},
                          [reply](engine::MethodReply r) {
                              if (auto *success = std::get_if<engine::MethodSuccess>(&r))
                                  *reply = success->value;
                          });
        return reply;
    }

    Value call(const std::string &method, Value args)
    {
        auto reply = start(method, std::move(args));
        EXPECT_TRUE(pumpUntil([&] { return reply->has_value(); })) << method;
        return reply->value_or(Value());
    }

    // The "downloadProgress" values the module received, in order.
    Value progressSeen()
    {
        std::optional<Value> got;
        engine::MethodChannel(m_window->viewController()->engine()->messenger(), "test/module")
            .invokeMethod("progress", Value(), [&got](engine::MethodReply r) {
                got = std::get<engine::MethodSuccess>(r).value;
            });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); }));
        return got.value_or(Value());
    }

    static Value success(Value value = {})
    {
        return ValueMap{{"kind", "success"}, {"value", value}};
    }

    static Value error(const std::string &code, const std::string &message)
    {
        return ValueMap{{"kind", "error"}, {"code", code}, {"message", message}};
    }

    // Declared before the window, so it is destroyed after it and can still deliver the messages
    // the window left waiting.
    Win32LayerTest m_layer;
    std::unique_ptr<runner::EngineWindow> m_window;
    HWND m_handle = nullptr;
};

} // namespace dazz::test
