#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include "backend_fixture.h"
#include "runner_test_support.h"
#include "updater_channel.h"
#include "updater_channel_fixture.h"

using namespace dazz::runner;
using namespace dazz::engine;
using dazz::test::BackendFixture;
using dazz::test::writeFile;
using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

constexpr const char *kFeedPath = "/api/desktop-updates/windows/";

// The fixed seed gives the same bytes on each run, so a failure can be repeated; the cast keeps
// the low 8 bits of each number.
std::string randomBytes(std::size_t size)
{
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

std::string readFile(const fs::path &path)
{
    // Binary mode keeps Windows from translating line-end bytes in the package. A file that cannot
    // be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The channel over the real update framework, for a program installed as 1.9.1+125 in a
// temporary folder, against the stand-in backend's update feed.
class UpdateFeedTest : public dazz::test::UpdaterChannelFixture
{
protected:
    UpdateFeedTest()
    {
        // Written before the window is created, so the framework finds version 1.9.1+125 in the
        // install folder from the first call on.
        writeFile(m_install / "dazz-install.json", R"({"version":"1.9.1+125"})");
        createWindow(DefaultUpdateManagerFactory(m_install));
    }

    // Offers a release whose package holds `package`; `claims` are manifest fields that
    // replace what the package really is.
    void
    publish(const std::string &version, const std::string &package, const std::string &claims = {})
    {
        const fs::path folder =
            fs::path(m_backend.dataDir().toStdString()) / "desktop-updates" / "windows";
        // A second publish overwrites both files. The claims are pasted in right after the package
        // field, so they must bring their own leading comma.
        writeFile(folder / "dazzloom-update.zip", package);
        writeFile(folder / "manifest.json",
                  R"({"version":")" + version + R"(","package":"dazzloom-update.zip")" + claims
                      + "}");
    }

    Value feed() const { return feedArguments(m_backend.baseUrl().toStdString() + kFeedPath); }

    std::string downloadedVersion()
    {
        // A field that is missing or is not a string gives an empty string, so callers can compare
        // without a separate case for nothing staged.
        const Value status = call("status", feed());
        const Value *value = status.find("value");
        const Value *version = value != nullptr ? value->find("downloadedVersion") : nullptr;
        const auto *text = version != nullptr ? version->getIf<std::string>() : nullptr;
        return text != nullptr ? *text : std::string();
    }

    BackendFixture m_backend;
    QTemporaryDir m_folder;
    // Both paths are built from m_folder, so they must stay declared after it. The factory gets
    // the install folder alone; staged packages are expected beside it.
    fs::path m_install = fs::path(m_folder.path().toStdString()) / "app";
    fs::path m_staging = fs::path(m_folder.path().toStdString()) / "packages";
    std::string m_package = randomBytes(300 * 1024);
};

} // namespace

TEST_F(UpdateFeedTest, FindsDownloadsAndStagesTheRelease)
{
    publish("1.9.2+130", m_package);
    EXPECT_EQ(call("status", feed()),
              success(ValueMap{{"installed", true}, {"currentVersion", "1.9.1+125"}}));
    EXPECT_EQ(call("check", feed()), success(ValueMap{{"version", "1.9.2+130"}}));
    EXPECT_EQ(call("download", feed()), success());

    const Value progress = progressSeen();
    const auto *percents = progress.getIf<ValueList>();
    ASSERT_NE(percents, nullptr);
    ASSERT_GE(percents->size(), 3u) << "a package in pieces reports its way";
    EXPECT_EQ(percents->front(), Value(0));
    EXPECT_EQ(percents->back(), Value(100));
    // A value that is not an integer becomes -1, which breaks the rising order after any valid
    // percentage: 0, -1, 100 is not sorted.
    std::vector<std::int64_t> numbers;
    for (const Value &percent : *percents)
        numbers.push_back(percent.getIf<std::int64_t>() != nullptr ? *percent.getIf<std::int64_t>()
                                                                   : -1);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end(), std::less_equal<>()))
        << testing::PrintToString(numbers);
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end())
        << "no value twice in a row";

    EXPECT_EQ(downloadedVersion(), "1.9.2+130");
    EXPECT_EQ(readFile(m_staging / "1.9.2+130.pkg"), m_package);
}

TEST_F(UpdateFeedTest, CheckOutcomesOfTheFeed)
{
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        Value reply;
        std::optional<std::string> feedUrl; // none: the backend's feed
    };

    const fs::path manifest = fs::path(m_backend.dataDir().toStdString()) / "desktop-updates"
                              / "windows" / "manifest.json";
    // Versions are compared down to the build number: against the installed 1.9.1+125, build 126
    // is offered, while 1.9.1+125 and 1.9.0+100 give a success without a version. A build of 2^63
    // - 1 is still accepted; a version part one higher is refused as malformed. The version also
    // names the staged file, so one that starts with dots has to be refused at the check.
    const std::vector<Case> cases{
        {"no release", [] {}, success(), {}},
        {"the installed version", [&] { publish("1.9.1+125", m_package); }, success(), {}},
        {"an older version", [&] { publish("1.9.0+100", m_package); }, success(), {}},
        {"a newer build",
         [&] { publish("1.9.1+126", m_package); },
         success(ValueMap{{"version", "1.9.1+126"}}),
         {}},
        {"a broken manifest",
         [&] { writeFile(manifest, "[1]"); },
         error("check_failed", "The update server answered 500"),
         {}},
        {"a version that would name a path",
         [&] { publish("..-1.9.9", m_package); },
         error("check_failed", "The update feed's release manifest is malformed"),
         {}},
        // one past LONG_MAX; a check that threw here ended the whole update check
        {"a version part over the range of a long",
         [&] { publish("1.9223372036854775808.0", m_package); },
         error("check_failed", "The update feed's release manifest is malformed"),
         {}},
        {"a build number over the range of a long",
         [&] { publish("1.9.1+99999999999999999999999", m_package); },
         error("check_failed", "The update feed's release manifest is malformed"),
         {}},
        {"the largest build number",
         [&] { publish("1.9.1+9223372036854775807", m_package); },
         success(ValueMap{{"version", "1.9.1+9223372036854775807"}}),
         {}},
        {"no feed address", [] {}, error("check_failed", "The update address is not valid: "), ""},
        {"a feed that cannot be reached",
         [] {},
         error("check_failed", "The update server cannot be reached: Connection"),
         "http://127.0.0.1:1/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one feed folder, so a manifest left by the case before would answer for
        // this one. In the first round there is none, and fs::remove then just returns false.
        fs::remove(manifest);
        c.prepare();
        EXPECT_EQ(call("check", c.feedUrl ? feedArguments(*c.feedUrl) : feed()), c.reply);
    }
}

TEST_F(UpdateFeedTest, APackageThatDoesNotMatchTheManifestIsNeverPending)
{
    const std::vector<std::pair<const char *, std::string>> claims{
        {"another SHA-256", R"(,"sha256":")" + std::string(64, 'e') + R"(")"},
        {"another size", R"(,"size":1000)"},
    };
    for (const auto &[name, claim] : claims) {
        SCOPED_TRACE(name);
        // The check still offers the release, as its reply holds the version alone. The false
        // claim shows once the package has arrived: 307200 bytes against a claimed 1000, or a hash
        // that differs.
        publish("1.9.2+130", m_package, claim);
        EXPECT_EQ(call("check", feed()), success(ValueMap{{"version", "1.9.2+130"}}));
        EXPECT_EQ(
            call("download", feed()),
            error("download_failed", "The downloaded package does not match the release manifest"));
        EXPECT_EQ(downloadedVersion(), "");
        EXPECT_EQ(call("restart", feed()), error("no_update", "No downloaded update to install"));
        EXPECT_FALSE(fs::exists(m_staging / "1.9.2+130.pkg"));
    }
    // A refused restart must leave the program running.
    EXPECT_TRUE(IsWindow(m_handle));
}

TEST_F(UpdateFeedTest, AStagedPackageChangedAfterTheDownloadIsNotInstalled)
{
    publish("1.9.2+130", m_package);
    EXPECT_EQ(call("check", feed()), success(ValueMap{{"version", "1.9.2+130"}}));
    EXPECT_EQ(call("download", feed()), success());
    std::string changed = m_package;
    changed[1000] ^= 1; // same size, so it still looks pending
    writeFile(m_staging / "1.9.2+130.pkg", changed);
    EXPECT_EQ(downloadedVersion(), "1.9.2+130");

    // Restart compares the content with the manifest again, so one flipped bit is enough to refuse
    // a package whose download had succeeded.
    EXPECT_EQ(
        call("restart", feed()),
        error("restart_failed", "The downloaded package does not match the release manifest"));
    dazz::test::pumpUntil([] { return true; });
    EXPECT_TRUE(IsWindow(m_handle));
}
