#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "engine/message_bridge.h"
#include "engine/method_channel.h"
#include "services/desktop_updater.h"

namespace dazz::test {

// The host's end of the updater channel over an in-process bridge: answers from a script per
// method, or holds the call until the test answers it. The module's end is moduleSide().
class FakeUpdaterHost
{
public:
    using Answer = std::variant<engine::MethodSuccess, engine::MethodError>;

    FakeUpdaterHost()
    {
        m_channel.setMethodCallHandler(
            [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
                calls.push_back(call);
                auto &queue = m_script[call.method];
                if (queue.empty()) {
                    m_held[call.method].push_back(std::move(result));
                    return;
                }
                const Answer answer = queue.front();
                queue.pop_front();
                give(*result, answer);
            });
    }

    ~FakeUpdaterHost() { m_channel.setMethodCallHandler({}); }

    engine::BinaryMessenger &moduleSide() { return m_bridge.moduleSide(); }

    // The next call of `method` gets `answer` at once.
    void script(const std::string &method, Answer answer)
    {
        m_script[method].push_back(std::move(answer));
    }

    static Answer success(engine::Value value = {}) { return engine::MethodSuccess{value}; }

    // The status of a program the installer installed as 1.9.1+125.
    static engine::Value installed(std::optional<std::string> downloadedVersion = {})
    {
        engine::ValueMap status{{"installed", true}, {"currentVersion", "1.9.1+125"}};
        if (downloadedVersion)
            status.emplace("downloadedVersion", *downloadedVersion);
        return status;
    }

    static Answer error(std::string code, std::string message)
    {
        return engine::MethodError{std::move(code), std::move(message)};
    }

    // Answers the oldest held call of `method`.
    void answerHeld(const std::string &method, const Answer &answer)
    {
        auto &held = m_held[method];
        ASSERT_FALSE(held.empty()) << "no held call of " << method;
        auto result = std::move(held.front());
        held.erase(held.begin());
        give(*result, answer);
        settle();
    }

    std::size_t heldCount(const std::string &method) { return m_held[method].size(); }

    std::vector<std::string> methods() const
    {
        std::vector<std::string> names;
        for (const auto &call : calls)
            names.push_back(call.method);
        return names;
    }

    void sendProgress(int percent)
    {
        m_channel.invokeMethod("downloadProgress", engine::Value(percent));
        settle();
    }

    // Lets the bridge deliver what is on its way, and what that sends in turn.
    static void settle()
    {
        for (int round = 0; round < 20; ++round)
            QCoreApplication::processEvents();
    }

    std::vector<engine::MethodCall> calls;

private:
    static void give(engine::MethodResult &result, const Answer &answer)
    {
        if (const auto *ok = std::get_if<engine::MethodSuccess>(&answer)) {
            result.success(ok->value);
        } else {
            const auto &failure = std::get<engine::MethodError>(answer);
            result.error(failure.code, failure.message);
        }
    }

    engine::MessageBridge m_bridge;
    engine::MethodChannel m_channel{m_bridge.hostSide(), desktopUpdaterChannelName()};
    std::map<std::string, std::deque<Answer>> m_script;
    std::map<std::string, std::vector<std::unique_ptr<engine::MethodResult>>> m_held;
};

} // namespace dazz::test
