/*
 * Sends method calls between two channel ends that share one bridge and one channel name, and
 * follows each to the handler on the other end and back to the caller's reply callback. The
 * fixture's call() serves the plain cases: it sends from the module end and runs the event loop
 * until a reply is stored. Tests that act while a call is under way use invokeMethod directly and
 * wait on a flag their own callback or handler sets. Several then run extra event rounds, so that
 * a reply or call that must not come gets its chance to show up.
 */
#include "engine/method_channel.h"

#include <optional>

#include <gmock/gmock.h>

#include "engine/message_bridge.h"
#include "engine_test_helpers.h"

using namespace dazz::engine;
using dazz::test::QtLogCapture;
using dazz::test::waitUntil;
using testing::HasSubstr;

namespace {

// A host-side channel and the module's end of it, over one bridge.
class MethodChannelTest : public testing::Test
{
protected:
    // Calls the host from the module side and waits for the reply.
    MethodReply call(const std::string &method, const Value &arguments = {})
    {
        std::optional<MethodReply> reply;
        m_module.invokeMethod(method, arguments, [&reply](MethodReply r) { reply = std::move(r); });
        // A reply may come only once the event loop runs, so callers can rely on invokeMethod
        // returning before their callback does anything.
        EXPECT_FALSE(reply.has_value()) << "answered inside invokeMethod";
        EXPECT_TRUE(waitUntil([&] { return reply.has_value(); }));
        return reply.value_or(MethodError{"no reply", ""});
    }

    // Held by pointer so that a test can destroy the bridge while both channels still exist. It
    // has to be declared before them, because members are initialised in declaration order and the
    // channel initialisers dereference it.
    std::unique_ptr<MessageBridge> m_bridge = std::make_unique<MessageBridge>();
    MethodChannel m_host{m_bridge->hostSide(), "dazz/test"};
    MethodChannel m_module{m_bridge->moduleSide(), "dazz/test"};
};

} // namespace

TEST_F(MethodChannelTest, ModuleCallReachesHostHandlerAndComesBack)
{
    // call() waits for each reply before the next call is sent, so the position in this list
    // matches the row in the table below.
    std::vector<MethodCall> seen;
    m_host.setMethodCallHandler([&](const MethodCall &c, std::unique_ptr<MethodResult> result) {
        seen.push_back(c);
        if (c.method == "ok") {
            result->success(ValueMap{{"installed", true}, {"currentVersion", "1.9.1"}});
        } else if (c.method == "empty") {
            result->success();
        } else if (c.method == "fail") {
            result->error("check_failed", "feed unreachable");
        } else {
            // Reached by "setuser", the one table row that no branch above names.
            result->notImplemented();
        }
    });

    const struct
    {
        const char *method = nullptr;
        MethodReply expected;
    } cases[] = {
        {"ok", MethodSuccess{ValueMap{{"installed", true}, {"currentVersion", "1.9.1"}}}},
        {"empty", MethodSuccess{}},
        {"fail", MethodError{"check_failed", "feed unreachable"}},
        {"setuser", MethodNotImplemented{}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(call(c.method, ValueMap{{"id", "abc"}}), c.expected);
    }
    ASSERT_EQ(seen.size(), 4u);
    // Index 2 is the third row, "fail". Comparing the whole MethodCall covers both the name and
    // the arguments as the handler received them.
    EXPECT_EQ(seen[2], (MethodCall{"fail", ValueMap{{"id", "abc"}}}));
}

TEST_F(MethodChannelTest, EveryValueKindCrossesBothWays)
{
    m_host.setMethodCallHandler([](const MethodCall &c, std::unique_ptr<MethodResult> result) {
        result->success(c.arguments);
    });
    // Picks values that a careless conversion would damage: 1 << 40 does not fit in 32 bits, the
    // string has multi-byte characters, the bytes include 0 and 255, and one map key is an
    // integer.
    const Value every = ValueList{
        Value(),
        true,
        false,
        std::int64_t{1} << 40,
        -2.5,
        "Größe",
        Bytes{0, 255},
        ValueList{1, "two"},
        ValueMap{{"nested", ValueMap{{"list", ValueList{}}}}, {7, Bytes{}}},
    };
    // The echo makes the value cross twice, first as arguments and then as the result, so a loss
    // in either direction breaks the equality.
    EXPECT_EQ(call("echo", every), MethodReply(MethodSuccess{every}));
}

TEST_F(MethodChannelTest, ChannelWithoutHandlerIsNotImplemented)
{
    EXPECT_EQ(call("status"), MethodReply(MethodNotImplemented{}));

    m_host.setMethodCallHandler(
        [](const MethodCall &, std::unique_ptr<MethodResult> result) { result->success(1); });
    EXPECT_EQ(call("status"), MethodReply(MethodSuccess{1}));
    // Setting an empty handler unregisters the previous one, and the channel answers as it did
    // before any was set.
    m_host.setMethodCallHandler({});
    EXPECT_EQ(call("status"), MethodReply(MethodNotImplemented{}));
}

TEST_F(MethodChannelTest, HandlerStaysWhenTheChannelObjectGoes)
{
    {
        // A second channel object with the same side and name as m_host. The handler set through
        // it must go on serving calls after the object's scope ends.
        MethodChannel shortLived(m_bridge->hostSide(), "dazz/test");
        shortLived.setMethodCallHandler(
            [](const MethodCall &, std::unique_ptr<MethodResult> r) { r->success("still here"); });
    }
    EXPECT_EQ(call("x"), MethodReply(MethodSuccess{"still here"}));
}

TEST_F(MethodChannelTest, ArgumentsCrossAsCopies)
{
    std::optional<Value> received;
    m_host.setMethodCallHandler([&](const MethodCall &c, std::unique_ptr<MethodResult> result) {
        received = c.arguments;
        result->success();
    });
    ValueList arguments{"before"};
    bool replied = false;
    m_module.invokeMethod("m", arguments, [&](const MethodReply &) { replied = true; });
    // No event has been processed since invokeMethod, so the handler has not run yet and would see
    // "after" if the arguments were shared.
    arguments[0] = "after"; // changed while the call is on its way
    ASSERT_TRUE(waitUntil([&] { return replied; }));
    EXPECT_EQ(received, Value(ValueList{"before"}));
}

TEST_F(MethodChannelTest, HostAnswersLaterFromAKeptResult)
{
    std::shared_ptr<MethodResult> kept;
    m_host.setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) {
        // Taking over the result keeps the call open after the handler returns; the caller gets
        // its reply only when kept is answered.
        kept = std::move(result);
    });
    std::optional<MethodReply> reply;
    m_module.invokeMethod("download", {}, [&](MethodReply r) { reply = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return kept != nullptr; }));
    // Gives a premature reply time to arrive; without these rounds the next check would prove
    // little.
    dazz::test::processQueuedEvents();
    EXPECT_FALSE(reply.has_value());
    kept->success();
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, MethodReply(MethodSuccess{}));
}

TEST_F(MethodChannelTest, HostCallsModuleWithoutWaitingForAReply)
{
    std::vector<Value> progress;
    m_module.setMethodCallHandler([&](const MethodCall &c, std::unique_ptr<MethodResult> result) {
        if (c.method == "downloadProgress")
            progress.push_back(c.arguments);
        // Answers even though the host passed no reply callback; a reply nobody asked for must do
        // no harm.
        result->success();
    });
    m_host.invokeMethod("downloadProgress", 0);
    m_host.invokeMethod("downloadProgress", 5);
    ASSERT_TRUE(waitUntil([&] { return progress.size() == 2; }));
    EXPECT_EQ(progress, (std::vector<Value>{0, 5})); // in the order sent
}

TEST_F(MethodChannelTest, HandlerThatThrowsAnswersWithAnError)
{
    // Throws without touching the result, so the error reply has to come from the code that
    // invoked the handler, with the exception's text as its message.
    m_host.setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult>) {
        throw std::runtime_error("disk full");
    });
    // Must exist before the call, as only lines logged during its lifetime are collected.
    QtLogCapture log;
    EXPECT_EQ(call("save"), MethodReply(MethodError{"handler_failed", "disk full"}));
    EXPECT_THAT(log.joined().toStdString(), HasSubstr("dazz/test.save: disk full"));
}

TEST_F(MethodChannelTest, ReplyTooDeepToEncodeStillAnswersTheCall)
{
    // The loop runs kMaxNesting + 1 times because its bound is inclusive, which wraps the null in
    // one list more than the codec accepts. The handler itself succeeds; the failure arises when
    // its answer is encoded.
    m_host.setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> result) {
        Value deep;
        for (int i = 0; i <= codec::kMaxNesting; ++i)
            deep = ValueList{deep};
        result->success(deep);
    });
    const MethodReply reply = call("deep");
    const auto *error = std::get_if<MethodError>(&reply);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, "unencodable_reply");
}

TEST_F(MethodChannelTest, ReplyAfterTheBridgeIsGoneGoesNowhere)
{
    std::shared_ptr<MethodResult> kept;
    m_host.setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) {
        kept = std::move(result);
    });
    bool replied = false;
    m_module.invokeMethod("check", {}, [&](const MethodReply &) { replied = true; });
    ASSERT_TRUE(waitUntil([&] { return kept != nullptr; }));
    // The host still holds an unanswered result here, so the success() below has no bridge left to
    // carry it.
    m_bridge.reset();
    kept->success();
    dazz::test::processQueuedEvents();
    EXPECT_FALSE(replied);
}

TEST_F(MethodChannelTest, CallsStillOnTheirWayWhenTheBridgeGoesAreDropped)
{
    bool handled = false;
    m_host.setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult> result) {
        handled = true;
        result->success();
    });
    m_module.invokeMethod("check", {}, [](const MethodReply &) {});
    // The event loop has not run since invokeMethod, so the call is still queued when the bridge
    // goes.
    m_bridge.reset();
    dazz::test::processQueuedEvents();
    EXPECT_FALSE(handled);
}

// A handler that answers twice: debug builds stop at once; release builds log it and the
// caller still sees only the first answer.
TEST_F(MethodChannelTest, SecondAnswerIsCaught)
{
    m_host.setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> result) {
        result->success("first");
        result->error("again", "second answer");
    });
#ifdef QT_NO_DEBUG
    QtLogCapture log;
    int replies = 0;
    std::optional<MethodReply> reply;
    m_module.invokeMethod("twice", {}, [&](MethodReply r) {
        ++replies;
        reply = std::move(r);
    });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    // Waiting stops at the first reply; a second one could still be queued and would raise the
    // count during these rounds.
    dazz::test::processQueuedEvents();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(*reply, MethodReply(MethodSuccess{"first"}));
    EXPECT_THAT(log.joined().toStdString(), HasSubstr("answered twice: dazz/test.twice"));
#else
    // The "threadsafe" style starts the test program afresh for the child process instead of only
    // forking, so this test's setup above runs again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, where the event loop has to turn for the handler to be
    // reached. The text is matched against what the child writes to its error output.
    EXPECT_DEATH(
        {
            bool replied = false;
            m_module.invokeMethod("twice", {}, [&](const MethodReply &) { replied = true; });
            waitUntil([&] { return replied; });
            dazz::test::processQueuedEvents();
        },
        "answered twice");
#endif
}

// Uses a MethodResult without bridge or event loop: the callback has run by the time error()
// returns, so the answer can be checked at once.
TEST(MethodResultTest, AnswersGoToItsCallbackOnce)
{
    std::vector<MethodReply> answers;
    MethodResult result([&](MethodReply r) { answers.push_back(std::move(r)); }, "c.m");
    EXPECT_FALSE(result.isAnswered());
    result.error("no_update", "Check for an update first");
    EXPECT_TRUE(result.isAnswered());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], MethodReply(MethodError{"no_update", "Check for an update first"}));
}
