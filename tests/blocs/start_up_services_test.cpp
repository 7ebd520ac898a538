/*
 * Checks that the bundle info is read once, that start-up and the update policy wait for that
 * reading, and that attestation depends on the platform. A gate keeps the reading suspended while
 * a test looks at the repository, and opening it resumes the reading on the test's own stack.
 * Tasks started with fireAndForget report through pointers to locals of the test, so those locals
 * must outlive the tasks.
 */
#include <coroutine>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>

#include <QCoreApplication>

#include "blocs/start_up_bundle_info.h"
#include "log_capture.h"
#include "repos/bundle_info_repository.h"
#include "run_task.h"
#include "services/app_check_service.h"
#include "services/platform_check_service.h"
#include "utils/fire_and_forget.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using dazz::test::runTask;
using testing::ElementsAre;

namespace {

// Holds a reading back until the test lets it go.
class ReadGate
{
public:
    // Trivially destructible: g++ 12 may destroy a co_await temporary twice.
    struct Awaiter
    {
        ReadGate *gate;

        // Once the gate is open a coroutine does not suspend at all, so later readings pass
        // straight through.
        bool await_ready() const noexcept { return gate->m_open; }

        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiting.push_back(handle); }

        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{this}; }

    void open()
    {
        // Set before the handles are resumed, so a coroutine that waits again in the loop passes
        // instead of queueing. The list is emptied first, so a second open() cannot resume a
        // handle twice.
        m_open = true;
        for (const auto handle : std::exchange(m_waiting, {}))
            handle.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

AppBundleInfo installed()
{
    return AppBundleInfo{u"DazzLoom"_s, u"app.dazzloom.desktop"_s, u"2.0.0"_s, u"7"_s, u"sig"_s};
}

// Counts before waiting, so the number means readings started, not finished. The pointers are
// copied into the coroutine frame and do not depend on the calling lambda.
QCoro::Task<std::optional<AppBundleInfo>> gatedRead(ReadGate *gate, int *reads)
{
    ++*reads;
    co_await gate->wait();
    co_return installed();
}

// Taking the task by value keeps it alive in this frame while it is suspended. If it throws, the
// flag stays false.
QCoro::Task<> markDone(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

QCoro::Task<> markLoaded(QCoro::Task<bool> task, std::optional<bool> *loaded)
{
    *loaded = co_await std::move(task);
}

enum class ReadOutcome
{
    Read,
    Nothing,
    Throws,
};

QCoro::Task<std::optional<AppBundleInfo>> readWith(ReadOutcome outcome)
{
    // Thrown inside a coroutine, the exception is kept in the task and surfaces when the task is
    // awaited, not at the call.
    if (outcome == ReadOutcome::Throws)
        throw std::runtime_error("no version resource");
    if (outcome == ReadOutcome::Nothing)
        co_return std::nullopt;
    co_return installed();
}

TEST(BundleInfoRepositoryTest, LoadedSignalAndRecordFollowTheRead)
{
    struct Case
    {
        const char *name;
        ReadOutcome outcome;
        bool loaded;
        QString version;
        QString versionText;
    };

    // No answer and an exception must end alike: loaded() gives false and the fallback stays, with
    // "0.0.0+0" as its text.
    const Case cases[] = {
        {"read", ReadOutcome::Read, true, u"2.0.0"_s, u"2.0.0+7"_s},
        {"platform cannot tell", ReadOutcome::Nothing, false, u"0.0.0"_s, u"0.0.0+0"_s},
        {"reading throws", ReadOutcome::Throws, false, u"0.0.0"_s, u"0.0.0+0"_s},
    };
    test::LogCapture logs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = c.outcome;
        BundleInfoRepository bundle([outcome] { return readWith(outcome); });
        bundle.retrieveAppBundleInfo();
        EXPECT_EQ(runTask(bundle.loaded()), c.loaded);
        const AppBundleInfo info = bundle.packageInfo();
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(appVersionText(info), c.versionText);
        if (!c.loaded) {
            EXPECT_EQ(info, BundleInfoRepository::fallbackBundleInfo());
            EXPECT_EQ(info.appName, u"DazzLoom"_s);
            EXPECT_EQ(info.buildSignature, QString());
        }
    }
}

TEST(BundleInfoRepositoryTest, AnswersTheFallbackUntilReadAndReadsOnce)
{
    ReadGate gate;
    int reads = 0;
    BundleInfoRepository bundle([&gate, &reads] { return gatedRead(&gate, &reads); });
    bundle.retrieveAppBundleInfo();
    // The second request comes while the first is still held at the gate and must not start
    // another reading.
    bundle.retrieveAppBundleInfo();
    std::optional<bool> first;
    fireAndForget(markLoaded(bundle.loaded(), &first), u"test"_s);
    EXPECT_EQ(bundle.packageInfo(), BundleInfoRepository::fallbackBundleInfo());
    EXPECT_FALSE(first.has_value());

    gate.open();
    // No event loop is needed: open() runs the reading and the waiting markLoaded to their ends
    // before it returns.
    EXPECT_EQ(first, true);
    EXPECT_EQ(bundle.packageInfo(), installed());
    EXPECT_TRUE(runTask(bundle.loaded()));
    EXPECT_EQ(reads, 1);
}

TEST(BundleInfoRepositoryTest, StartUpAndUpdatePolicyWaitForTheBundle)
{
    ReadGate gate;
    int reads = 0;
    auto bundle = std::make_shared<BundleInfoRepository>(
        [&gate, &reads] { return gatedRead(&gate, &reads); });
    bundle->retrieveAppBundleInfo();
    QStringList waited;
    InitialCubitDependencies start;
    // Set before readBundleInfoAtStartUp, which must keep this step and add the wait for the
    // bundle to it.
    start.waitForStartUpData = [&waited]() -> QCoro::Task<> {
        waited.append(u"colours"_s);
        co_return;
    };
    readBundleInfoAtStartUp(start, bundle);
    const auto policyVersion = loadedBundleVersion(bundle);

    bool startDataReady = false;
    fireAndForget(markDone(start.waitForStartUpData(), &startDataReady), u"test"_s);
    EXPECT_THAT(waited, ElementsAre(u"colours"_s));
    // The colours step has already run, so only the bundle still holds start-up back.
    EXPECT_FALSE(startDataReady);
    // the access request asked meanwhile carries the fallback
    EXPECT_EQ(start.appVersion(), u"0.0.0+0"_s);

    gate.open();
    EXPECT_TRUE(startDataReady);
    EXPECT_EQ(start.appVersion(), u"2.0.0+7"_s);
    // The policy gets the bare version "2.0.0", without the build number that appVersion() adds as
    // "+7".
    EXPECT_EQ(runTask(policyVersion()), u"2.0.0"_s);
}

// An attestation provider that counts its activations.
class CountingAttestation final : public AppAttestation
{
public:
    QCoro::Task<> activate() override
    {
        ++activations;
        co_return;
    }

    int activations = 0;
};

TEST(AppCheckServiceTest, DesktopActivatesWithoutAttestation)
{
    struct Case
    {
        const char *name;
        PlatformAnswers answers;
        int activations;
    };

    // The default answers describe a desktop, so the phone case must switch isDesktop off as well
    // as isAndroid on.
    const Case cases[] = {
        {"desktop", PlatformAnswers{}, 0},
        {"phone", PlatformAnswers{.isAndroid = true, .isDesktop = false}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PlatformCheckService platform(c.answers);
        CountingAttestation attestation;
        // The provider is passed in both cases, so zero activations on the desktop come from the
        // platform check and not from a missing provider.
        AppCheckService appCheck(platform, &attestation);
        runTask(appCheck.activate());
        EXPECT_EQ(attestation.activations, c.activations);
    }
    const PlatformCheckService desktop;
    EXPECT_TRUE(desktop.isDesktop());
    EXPECT_FALSE(desktop.isWeb() || desktop.isAndroid() || desktop.isIos());
    EXPECT_FALSE(runTask(isIpad()));
}

} // namespace
