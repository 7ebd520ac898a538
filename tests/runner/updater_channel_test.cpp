/*
 * Checks the updater channel's own rules over a scripted framework: which call is refused in which
 * state, how progress is reported, and what is handed over when the window closes. A test scripts
 * the framework, makes calls through the module, then looks at the replies or the recorded
 * handovers. A download is refused unless the last check found a release, which is the state
 * checkFinds provides.
 */
#include "updater_channel.h"

#include <gmock/gmock.h>

#include "fake_update_framework.h"
#include "updater_channel_fixture.h"

using namespace dazz::runner;
using namespace dazz::engine;
using dazz::test::FakeUpdateFramework;
using dazz::test::pumpUntil;
namespace updates = dazz::updates;

namespace {

const updates::UpdateInfo kRelease{"1.9.2+130", "http://127.0.0.1/p.pkg", 10, std::string(64, 'a')};

// The channel over a scripted framework.
class UpdaterChannelTest : public dazz::test::UpdaterChannelFixture
{
protected:
    // m_framework is initialised at its declaration, so it exists by the time this body asks it
    // for the factory.
    UpdaterChannelTest() { createWindow(m_framework->factory()); }

    static Value
    arguments(const std::string &feed = "http://127.0.0.1:1/api/desktop-updates/windows/")
    {
        return feedArguments(feed);
    }

    void checkFinds(const updates::UpdateInfo &release)
    {
        m_framework->setNextCheck({updates::CheckOutcome::UpdateAvailable, release});
        EXPECT_EQ(call("check", arguments()), success(ValueMap{{"version", release.version}}));
    }

    std::shared_ptr<FakeUpdateFramework> m_framework = std::make_shared<FakeUpdateFramework>();
};

} // namespace

TEST(ParseFeedConfigTest, KeepsStringsAndSortsHeaders)
{
    // Header c has a number as its value and 4 is a number as a key, so both are dropped; b and a
    // come back in order of their names.
    const FeedConfig config = ParseFeedConfig(
        ValueMap{{"feedUrl", "http://x/"},
                 {"headers", ValueMap{{"b", "2"}, {"a", "1"}, {"c", 3}, {4, "d"}}}});
    EXPECT_EQ(config.feedUrl, "http://x/");
    EXPECT_EQ(config.headers,
              (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));
    // Wrong types give the default configuration instead of an error, both for the whole value and
    // for its fields.
    EXPECT_EQ(ParseFeedConfig(Value("x")), FeedConfig{});
    EXPECT_EQ(ParseFeedConfig(ValueMap{{"feedUrl", 1}, {"headers", "h"}}), FeedConfig{});
}

TEST_F(UpdaterChannelTest, DownloadNeedsACheckThatFoundSomething)
{
    EXPECT_EQ(call("download", arguments()), error("no_update", "Check for an update first"));
    checkFinds(kRelease);
    // A later check that finds nothing takes back the release found before, so the download is
    // refused again.
    m_framework->setNextCheck({updates::CheckOutcome::NoUpdate, std::nullopt});
    EXPECT_EQ(call("check", arguments()), success());
    EXPECT_EQ(call("download", arguments()), error("no_update", "Check for an update first"));
    m_framework->setNextCheck({updates::CheckOutcome::Error, std::nullopt});
    EXPECT_EQ(call("check", arguments()), error("check_failed", "scripted failure"));
    EXPECT_EQ(call("other", arguments()), Value(ValueMap{{"kind", "notImplemented"}}));
}

TEST_F(UpdaterChannelTest, OneOperationAtATimeAndProgressWithoutRepeats)
{
    checkFinds(kRelease);
    m_framework->setProgress({0, 0, 5, 5, 100});
    // Held so that the download is still running when the next calls come. It is begun with start,
    // because call would wait for a reply that cannot come before the release further down.
    m_framework->holdDownloads();
    auto download = start("download", arguments());
    ASSERT_TRUE(pumpUntil([&] { return m_framework->downloadStarted(); }));
    EXPECT_EQ(call("check", arguments()), error("busy", "Another update operation is running"));
    EXPECT_EQ(call("restart", arguments()), error("busy", "Another update operation is running"));
    m_framework->releaseDownloads();
    ASSERT_TRUE(pumpUntil([&] { return download->has_value(); }));
    EXPECT_EQ(**download, success());

    // Repeats are dropped on the way to the module: 0, 0, 5, 5, 100 arrives as 0, 5, 100.
    EXPECT_EQ(progressSeen(), Value(ValueList{0, 5, 100}));
    m_framework->setNextCheck({updates::CheckOutcome::NoUpdate, std::nullopt});
    EXPECT_EQ(call("check", arguments()), success());
}

TEST_F(UpdaterChannelTest, StatusAndRestartNeverTouchTheNetwork)
{
    EXPECT_EQ(call("status", arguments()),
              success(ValueMap{{"installed", true}, {"currentVersion", "1.9.1+125"}}));
    EXPECT_EQ(call("restart", arguments()), error("no_update", "No downloaded update to install"));
    EXPECT_EQ(m_framework->networkCalls(), 0);
    pumpUntil([] { return true; });
    EXPECT_TRUE(IsWindow(m_handle));

    // Without an installation, status leaves out the current version, and restart fails with
    // restart_failed instead of no_update.
    m_framework->setInstalled(false);
    EXPECT_EQ(call("status", arguments()), success(ValueMap{{"installed", false}}));
    EXPECT_EQ(call("restart", arguments()),
              error("restart_failed", "The program was not installed by the update framework"));
}

TEST_F(UpdaterChannelTest, RestartHandsTheUpdateOverOnceAndCloses)
{
    // A package that is already staged shows in the status before this test has made any check or
    // download.
    m_framework->setPending(updates::UpdateAsset{"1.9.2+130", "/staged/x", std::string(64, 'a')});
    EXPECT_EQ(call("status", arguments()),
              success(ValueMap{{"installed", true},
                               {"currentVersion", "1.9.1+125"},
                               {"downloadedVersion", "1.9.2+130"}}));
    checkFinds(kRelease);
    EXPECT_EQ(call("download", arguments()), success());
    // the window closes right after the reply, with the engine that would carry it on
    start("restart", arguments());
    ASSERT_TRUE(pumpUntil([&] { return IsWindow(m_handle) == FALSE; }));
    // The handovers are read after the window object is gone too, so a second one made during its
    // destruction would be counted.
    m_window.reset();
    const auto handovers = m_framework->handovers();
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_FALSE(handovers[0].silent);
    EXPECT_TRUE(handovers[0].restart);
}

TEST_F(UpdaterChannelTest, ClosingAfterADownloadHandsItOverSilentlyWithTheLastSettings)
{
    checkFinds(kRelease);
    EXPECT_EQ(call("download", arguments()), success());
    // The method is unknown, yet its arguments still replace the feed settings: the handover below
    // carries the /last/ address, not the one used for the check and the download.
    EXPECT_EQ(call("other", arguments("http://127.0.0.1:1/last/")),
              Value(ValueMap{{"kind", "notImplemented"}}));
    PostMessageW(m_handle, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return IsWindow(m_handle) == FALSE; }));
    m_window.reset();
    const auto handovers = m_framework->handovers();
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_TRUE(handovers[0].silent);
    EXPECT_FALSE(handovers[0].restart);
    EXPECT_EQ(handovers[0].config.feedUrl, "http://127.0.0.1:1/last/");
    EXPECT_EQ(handovers[0].config.headers,
              (std::vector<std::pair<std::string, std::string>>{{"X-DazzLoom-Uid", "u1"}}));
}

TEST_F(UpdaterChannelTest, ClosingDuringADownloadHandsNothingOver)
{
    checkFinds(kRelease);
    m_framework->holdDownloads();
    auto download = start("download", arguments());
    ASSERT_TRUE(pumpUntil([&] { return m_framework->downloadStarted(); }));
    PostMessageW(m_handle, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return IsWindow(m_handle) == FALSE; }));
    // The window object goes while the download is still held, so the download ends with no window
    // left to take its result. The wait after the release comes before the count, so a late
    // handover would be seen.
    m_window.reset();
    m_framework->releaseDownloads();
    ASSERT_TRUE(pumpUntil([&] { return !m_framework->downloadStarted(); }));
    EXPECT_TRUE(m_framework->handovers().empty());
    EXPECT_FALSE(download->has_value());
}
