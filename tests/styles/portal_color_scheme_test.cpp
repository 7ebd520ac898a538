/*
 * Runs the portal colour scheme source against a fake portal on a private D-Bus daemon. SetUp
 * starts the daemon and learns its address, startPortal puts the fake on that bus, and startSource
 * connects the source, whose answers collect in m_answers. The portal has to be started before the
 * source when its stored value is to be the first answer. Portal and source use two named
 * connections, as two separate programs would.
 */
#include "styles/portal_color_scheme.h"

#include <gmock/gmock.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;

namespace {

const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kSettings = u"org.freedesktop.portal.Settings"_s;

// The portal's settings object: answers Read for the appearance's colour scheme the way the
// portal does, with the value wrapped in a second variant.
class FakePortalSettings final : public QDBusVirtualObject
{
public:
    explicit FakePortalSettings(std::optional<uint> scheme)
        : m_scheme(scheme)
    {}

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false tells QtDBus that the message was not handled here; true means a reply
        // has been sent, even if that reply is an error.
        if (message.interface() != kSettings || message.member() != u"Read"_s)
            return false;
        const QVariantList arguments = message.arguments();
        // value() gives an invalid variant when an argument is missing, so a call with too few
        // arguments also ends in NotFound.
        if (!m_scheme || arguments.value(0).toString() != u"org.freedesktop.appearance"_s
            || arguments.value(1).toString() != u"color-scheme"_s) {
            connection.send(message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s,
                                                     u"Requested setting not found"_s));
            return true;
        }
        const QDBusVariant inner(QVariant::fromValue(*m_scheme));
        connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        return true;
    }

    QString introspect(const QString &) const override { return {}; }

private:
    std::optional<uint> m_scheme;
};

// A bus of the test's own, so nothing reaches the user's session.
class PortalColorSchemeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Without forking the daemon stays our child process, so TearDown can end it. The address
        // goes to descriptor 1, standard output, where it is read below.
        m_daemon.start(u"dbus-daemon"_s,
                       {u"--session"_s,
                        u"--nofork"_s,
                        u"--print-address=1"_s,
                        u"--address=unix:path="_s + m_folder.filePath(u"bus"_s)});
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000)) << "the bus did not start";
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    void TearDown() override
    {
        // The source and the fake go first, while their connections and the bus still exist.
        m_source.reset();
        m_portal.reset();
        // connectToBus returns an existing connection of the same name, so without this the next
        // SetUp would be followed by connections to the old bus.
        QDBusConnection::disconnectFromBus(u"testClient"_s);
        QDBusConnection::disconnectFromBus(u"testPortal"_s);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    QDBusConnection portalBus()
    {
        return QDBusConnection::connectToBus(m_address, u"testPortal"_s);
    }

    void startPortal(std::optional<uint> scheme)
    {
        // Registering does not pass ownership to the bus, so the member has to keep the object
        // alive.
        m_portal = std::make_unique<FakePortalSettings>(scheme);
        QDBusConnection bus = portalBus();
        ASSERT_TRUE(bus.registerService(QString::fromLatin1(PortalColorScheme::kService)));
        ASSERT_TRUE(bus.registerVirtualObject(kPath, m_portal.get()));
    }

    void startSource()
    {
        m_source = std::make_unique<PortalColorScheme>(
            QDBusConnection::connectToBus(m_address, u"testClient"_s),
            QString::fromLatin1(PortalColorScheme::kService));
        m_source->start([this](SchemeAnswer dark) { m_answers.push_back(dark); });
    }

    bool waitForAnswers(std::size_t count)
    {
        // Replies and signals arrive through the event loop, which qWaitFor keeps running; a plain
        // sleep would never see them.
        return QTest::qWaitFor([this, count] { return m_answers.size() >= count; }, 5000);
    }

    void announce(const QString &group, const QString &key, uint value)
    {
        QDBusMessage changed = QDBusMessage::createSignal(kPath, kSettings, u"SettingChanged"_s);
        // The signal carries its value in one variant, where the reply to Read has two.
        changed << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        ASSERT_TRUE(portalBus().send(changed));
    }

    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<FakePortalSettings> m_portal;
    std::unique_ptr<PortalColorScheme> m_source;
    std::vector<SchemeAnswer> m_answers;
};

TEST_F(PortalColorSchemeTest, ReadsTheAppearanceSettingAtStart)
{
    struct Case
    {
        const char *name;
        std::optional<uint> stored;
        SchemeAnswer expected;
    };

    const Case cases[] = {
        {"prefer dark", 1u, true},
        {"prefer light", 2u, false},
        {"no preference", 0u, std::nullopt},
        {"setting missing", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, so each row restarts the bus by hand. The answers
        // outlast TearDown and are cleared separately.
        TearDown();
        SetUp();
        m_answers.clear();
        startPortal(c.stored);
        startSource();
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_THAT(m_answers, ElementsAre(c.expected));
    }
}

TEST_F(PortalColorSchemeTest, BusWithoutAPortalStatesNoPreference)
{
    startSource();
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_THAT(m_answers, ElementsAre(std::nullopt));
}

TEST_F(PortalColorSchemeTest, FollowsThePortalsChangeSignal)
{
    startPortal(2u);
    startSource();
    ASSERT_TRUE(waitForAnswers(1));

    // Another key of the same group must give no answer. If it did, the final list would hold four
    // entries or have them in the wrong places.
    announce(u"org.freedesktop.appearance"_s, u"accent-color"_s, 1u);
    announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 1u);
    ASSERT_TRUE(waitForAnswers(2));
    announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 2u);
    ASSERT_TRUE(waitForAnswers(3));
    EXPECT_THAT(m_answers, ElementsAre(false, true, false));
}

} // namespace
