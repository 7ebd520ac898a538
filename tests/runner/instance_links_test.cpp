/*
 * Checks how a later start of the program passes its link to the one already running. The first
 * claim() on a name returns the running instance; a further claim on that name sends its link over
 * a local socket and returns null, which tells that start to end. Both sides live in one process
 * here, so a claim is followed by pumping the event loop until the running side's handlers have
 * been called. The last test follows a link further, through the host's plugin and the bridge to
 * the module's link source.
 */
#include "instance_links.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>

#include "engine/message_bridge.h"
#include "engine/plugin_registry.h"
#include "plugin_registrant.h"
#include "runner_test_support.h"
#include "services/host_deep_links.h"

using namespace Qt::StringLiterals;
using dazz::runner::InstanceLinks;
using dazz::test::pumpUntil;
using testing::ElementsAre;

namespace {

// A socket name of this test only: no running app or other test is reached.
std::string uniqueName()
{
    // Twelve of the 32 hex digits keep runs apart while the name stays short: on Unix the socket's
    // full path may have only about a hundred bytes.
    return "dazzloom-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
}

// What the running program heard from later starts.
struct Heard
{
    std::vector<std::string> links;
    // Counted apart from the links, so that a test can see a start that raises the window but
    // brings no link.
    int raised = 0;
};

void listen(InstanceLinks &links, Heard &heard)
{
    links.setRaiser([&heard] { ++heard.raised; });
    links.setReceiver([&heard](const std::string &link) { heard.links.push_back(link); });
}

TEST(InstanceLinksTest, LaterStartsHandTheirLinkToTheRunningProgramAndEnd)
{
    const std::string name = uniqueName();
    const auto running = InstanceLinks::claim(name, {"dazz_loom"});
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(InstanceLinks::current(), running.get());

    // a start before anyone listens waits for the receiver
    EXPECT_EQ(InstanceLinks::claim(name, {"dazz_loom", "dazzloom://app/tab_open/stats"}), nullptr);
    Heard heard;
    // The handlers are set again in each round, and the link must still be delivered once only, as
    // the single element below shows.
    ASSERT_TRUE(pumpUntil([&] {
        listen(*running, heard);
        return !heard.links.empty();
    }));
    EXPECT_THAT(heard.links, ElementsAre("dazzloom://app/tab_open/stats"));

    // A start without a link is still passed on, as an empty string.
    EXPECT_EQ(InstanceLinks::claim(name, {"dazz_loom"}), nullptr) << "a plain start";
    EXPECT_EQ(
        InstanceLinks::claim(name, {"dazz_loom", "C://Users/x", "dazzloom://a/tab_open/settings"}),
        nullptr);
    ASSERT_TRUE(pumpUntil([&] { return heard.links.size() == 3; }));
    EXPECT_THAT(heard.links,
                ElementsAre("dazzloom://app/tab_open/stats", "", "dazzloom://a/tab_open/settings"));
    // The first start counts too, although it came before the raiser was set.
    EXPECT_EQ(heard.raised, 3) << "each start brings the window to the front";
}

TEST(InstanceLinksTest, SocketIsThisUsersOnlyAndASocketLeftBehindIsReplaced)
{
    const std::string name = uniqueName();
    // QLocalServer places a plain name in the temporary folder on Unix, so this is the very path
    // claim() will use.
    const QString path = QDir(QDir::tempPath()).filePath(QString::fromStdString(name));
    {
        // what a program that crashed leaves: a file nobody answers on
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    const auto running = InstanceLinks::claim(name, {"dazz_loom"});
    // A file at the path is not proof of a running program: as nothing answers on it, the claim
    // succeeds and takes the path over.
    ASSERT_NE(running, nullptr);
    const QFileInfo socket(path);
    ASSERT_TRUE(socket.exists());
    EXPECT_FALSE(socket.permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    Heard heard;
    listen(*running, heard);
    // Shows that the replacement really accepts connections, beyond just existing with the right
    // permissions.
    EXPECT_EQ(InstanceLinks::claim(name, {"dazz_loom", "dazzloom://x/tab_open/colors"}), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return heard.links.size() == 1; }));
}

TEST(InstanceLinksTest, OversizedOrSilentPeersDeliverNothing)
{
    const std::string name = uniqueName();
    const auto running = InstanceLinks::claim(name, {"dazz_loom"});
    ASSERT_NE(running, nullptr);
    Heard heard;
    listen(*running, heard);

    QLocalSocket flood;
    flood.connectToServer(QString::fromStdString(name));
    ASSERT_TRUE(flood.waitForConnected(1000));
    // Written straight to the socket, past the limits claim() keeps for itself. At 100 bytes over
    // the maximum the running side has to close the connection, which this socket sees as
    // UnconnectedState.
    flood.write(QByteArray(static_cast<qsizetype>(InstanceLinks::kMaxLinkBytes) + 100, 'a'));
    flood.flush();
    ASSERT_TRUE(pumpUntil([&] { return flood.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(heard.links.empty());

    // an over-long link still brings the running window forward, without the link
    const std::string longLink = "dazzloom://a/" + std::string(InstanceLinks::kMaxLinkBytes, 'b');
    EXPECT_EQ(InstanceLinks::claim(name, {"dazz_loom", longLink}), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return heard.links.size() == 1; }));
    EXPECT_EQ(heard.links[0], "");
    // One, from the claim alone: the flooding connection did not raise the window either.
    EXPECT_EQ(heard.raised, 1);
}

TEST(InstanceLinksTest, LinkOfTakesTheFirstAddressWithAScheme)
{
    const struct
    {
        // The first entry is the program's name, as in a real command line.
        std::vector<std::string> arguments;
        std::string link;
    } cases[] = {
        {{"dazz_loom"}, ""},
        {{"dazz_loom", "--flag", "dazzloom://a/tab_open/stats", "https://b"},
         "dazzloom://a/tab_open/stats"},
        {{"dazz_loom", "C://photos/kit.png"}, ""},
        {{"dazz_loom", "not a link"}, ""},
    };

    // The last argument labels a failure, as the cases have no names.
    for (const auto &c : cases)
        EXPECT_EQ(InstanceLinks::linkOf(c.arguments), c.link) << c.arguments.back();
}

// The whole way in one process: a later start, the host's deep-link plugin, the module's link
// source.
TEST(InstanceLinksTest, PluginPassesLaterLinksToTheModuleOnceItListens)
{
    const std::string name = uniqueName();
    const auto running = InstanceLinks::claim(name, {"dazz_loom"});
    ASSERT_NE(running, nullptr);
    dazz::engine::MessageBridge bridge;
    dazz::engine::PluginRegistrar registrar("deep_links", bridge.hostSide(), nullptr);
    // The claim above comes first, so a current instance exists when the plugin registers;
    // `running` itself is not passed to it.
    dazz::runner::RegisterDeepLinksPlugin(registrar);

    // Sent before the module has a link source, so the link must wait on the host's side until
    // someone listens.
    EXPECT_EQ(InstanceLinks::claim(name, {"dazz_loom", "dazzloom://a/tab_open/settings"}), nullptr);
    // The source gets only the program's name as arguments, so the link below can have come only
    // from the later start.
    dazz::HostDeepLinks source(bridge.moduleSide(), {u"dazz_loom"_s});
    QStringList links;
    QStringList errors;
    dazz::Subscription subscription =
        source.listenLinks([&links](const QString &link) { links.append(link); },
                           [&errors](const QString &error) { errors.append(error); });
    ASSERT_TRUE(pumpUntil([&] { return !links.isEmpty(); }));
    EXPECT_EQ(links, QStringList{u"dazzloom://a/tab_open/settings"_s});

    EXPECT_EQ(InstanceLinks::claim(name, {"dazz_loom"}), nullptr);
    EXPECT_EQ(InstanceLinks::claim(name, {"dazz_loom", "dazzloom://b/tab_open/colors"}), nullptr);
    // The plain start was made first. Had it been forwarded as an empty link, it would have been
    // the second entry in place of the colors link.
    ASSERT_TRUE(pumpUntil([&] { return links.size() == 2; }));
    EXPECT_EQ(links.last(), u"dazzloom://b/tab_open/colors"_s) << "a plain start sends no link";
    EXPECT_TRUE(errors.isEmpty());
    // `running` is declared first and so destroyed last; clearing the receiver keeps it from
    // calling into the bridge and plugin objects that go before it.
    running->setReceiver({});
}

} // namespace
