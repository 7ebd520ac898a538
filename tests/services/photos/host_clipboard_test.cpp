/*
 * Checks how clipboardHasImage turns the host's reply into a bool. The fixture ties a module side
 * and a host side together through one MessageBridge: answerWith() installs the host's reply, and
 * ask() puts the question from the module side and waits for the result. The method names that
 * reach the host are collected, so a test can also check what was asked.
 */
#include "services/photos/host_clipboard.h"

#include <gtest/gtest.h>

#include "engine/message_bridge.h"
#include "engine/method_channel.h"
#include "run_task.h"

namespace dazz::test {
namespace {

// The host's side of the clipboard channel answers with `answer`; none: no handler at all.
class HostClipboardTest : public testing::Test
{
protected:
    void answerWith(std::function<void(engine::MethodResult &)> answer)
    {
        // Installing a handler replaces the previous one, which lets a test change the answer
        // between two questions on the same channel.
        m_hostChannel.setMethodCallHandler(
            [answer, this](const engine::MethodCall &call,
                           std::unique_ptr<engine::MethodResult> result) {
                m_methods.push_back(call.method);
                answer(*result);
            });
    }

    bool ask() { return runTask(clipboardHasImage(&m_bridge.moduleSide())); }

    engine::MessageBridge m_bridge;
    engine::MethodChannel m_hostChannel{m_bridge.hostSide(), clipboardChannelName()};
    std::vector<std::string> m_methods;
};

TEST_F(HostClipboardTest, TakesTheHostsBooleanAnswer)
{
    answerWith([](engine::MethodResult &result) { result.success(engine::Value(true)); });
    EXPECT_TRUE(ask());
    answerWith([](engine::MethodResult &result) { result.success(engine::Value(false)); });
    EXPECT_FALSE(ask());
    // The list grows over both questions, so two entries show that one ask() sends exactly one
    // call.
    EXPECT_EQ(m_methods, (std::vector<std::string>{"hasImage", "hasImage"}));
    EXPECT_TRUE(clipboardChannelName().ends_with("/clipboard"));
}

TEST_F(HostClipboardTest, EverythingButTrueIsNoImage)
{
    // A string is not taken as a truthy value, and the last handler throws without completing its
    // result.
    const std::function<void(engine::MethodResult &)> answers[] = {
        [](engine::MethodResult &result) { result.success(); },
        [](engine::MethodResult &result) { result.success(engine::Value(std::string("yes"))); },
        [](engine::MethodResult &result) { result.error("failed", "no access"); },
        [](engine::MethodResult &result) { result.notImplemented(); },
        [](engine::MethodResult &) { throw std::runtime_error("broken handler"); },
    };
    for (const auto &answer : answers) {
        answerWith(answer);
        EXPECT_FALSE(ask());
    }
    // the host program installs no handler; no host at all
    m_hostChannel.setMethodCallHandler({});
    EXPECT_FALSE(ask());
    EXPECT_FALSE(runTask(clipboardHasImage(nullptr)));
}

} // namespace
} // namespace dazz::test
