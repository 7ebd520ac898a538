/*
 * Runs the crash reporter and its host channel against a loopback HTTP server, so that what leaves
 * the process can be counted and read. The channel tests send method calls over an in-process
 * bridge and compare both the reply and the state of the native reporter behind it. The native
 * tests leave records in a temporary folder, start the reporter on that folder and look at the
 * envelopes that arrive. A start has a fixed order: init, wait for the sending, close, and only
 * then read the envelopes. One reporter object serves the tests of the process, so a test that
 * starts it also shuts it down.
 */
#include "crash_reporting.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <QTemporaryDir>

#include "engine/message_bridge.h"
#include "native_crash_reporter.h"
#include "runner/host_channels.h"
#include "runner_test_support.h"

using namespace dazz::runner;
using namespace dazz::engine;
using testing::HasSubstr;

namespace {

// Takes envelopes on a free loopback port, as the crash service's ingest would.
class EnvelopeReceiver
{
public:
    EnvelopeReceiver()
    {
        m_server.Post("/api/42/envelope/",
                      [this](const httplib::Request &request, httplib::Response &response) {
                          // The server calls this handler on its own threads while the test reads
                          // through envelopes(), hence the lock.
                          const std::lock_guard lock(m_mutex);
                          m_envelopes.push_back(request.body);
                          m_auth = request.get_header_value("X-Sentry-Auth");
                          response.status = 200;
                      });
        // Binding comes before the thread starts, so the port chosen by the system is already
        // known when dsn() is first called.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() before the loop runs would be lost
        while (!m_server.is_running())
            std::this_thread::yield();
    }

    ~EnvelopeReceiver()
    {
        // stop() makes listen_after_bind() return, which lets the join end. Destroying a thread
        // that was never joined would terminate the process.
        m_server.stop();
        m_thread.join();
    }

    std::string dsn() const
    {
        // The last part of the path is the project: 42 here has to match the 42 in the route the
        // constructor registers, or the posts would miss the handler.
        return "http://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(m_port)
               + "/42";
    }

    std::vector<std::string> envelopes() const
    {
        const std::lock_guard lock(m_mutex);
        // Returns a copy, so the caller can examine it without the lock while a later post may
        // still append.
        return m_envelopes;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_envelopes;
    std::string m_auth;
};

// Gives each channel test its own data folder, bridge and receiver. The fixture does not start the
// reporter: each test chooses the DSN and when to start.
class CrashReportingChannelTest : public testing::Test
{
protected:
    // The crash database path is derived from this variable, so it is set before a test body can
    // start the reporter.
    CrashReportingChannelTest() { qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8()); }

    ~CrashReportingChannelTest() override
    {
        // Runs while the receiver and the data folder still exist, since members are destroyed
        // only after this body, and before the variable that names the folder is removed.
        ShutdownCrashReporter();
        qunsetenv("XDG_DATA_HOME");
    }

    // Makes an asynchronous channel call look synchronous: the event loop is pumped until the
    // callback has filled `reply`. When no answer comes in time the test fails, and the error
    // value returned lets the caller's comparison go on without reading an empty optional.
    MethodReply call(const std::string &method, Value arguments)
    {
        std::optional<MethodReply> reply;
        MethodChannel(m_bridge.moduleSide(), kCrashReportingChannelName)
            .invokeMethod(method, arguments, [&reply](MethodReply r) { reply = std::move(r); });
        EXPECT_TRUE(dazz::test::pumpUntil([&] { return reply.has_value(); }));
        return reply.value_or(MethodError{"no reply", ""});
    }

    QTemporaryDir m_dataHome;
    MessageBridge m_bridge;
    EnvelopeReceiver m_receiver;
};

} // namespace

TEST_F(CrashReportingChannelTest, SetsUserAndTagsOnlyFromStrings)
{
    InitCrashReporter(m_receiver.dsn());
    ASSERT_TRUE(CrashReportingStarted());
    CrashReportingChannel channel(m_bridge.hostSide());
    auto &reporter = dazz::crash::nativeCrashReporter();

    // `user` and `tags` are the reporter's whole expected state after the call, not just what the
    // call changes.
    struct Case
    {
        std::string method;
        Value arguments;
        MethodReply reply;
        std::map<std::string, std::string> user;
        std::map<std::string, std::string> tags;
    };

    // Arguments the channel ignores are still answered with success, so the reply alone does not
    // show whether anything was set; the state checks do.
    const MethodReply done = MethodSuccess{};
    // The rows build on each other and must keep their order. The number 5 as an id is ignored,
    // the text "abc" is then accepted, and later rows expect "abc" to stay. "SetUser" differs from
    // "setUser" only in its first letter, gets MethodNotImplemented and leaves "abc" in place. A
    // tag needs both a key and a value that is text: the value 1 sets nothing.
    const Case cases[] = {
        {"setUser", ValueMap{{"id", 5}}, done, {}, {}},
        {"setUser", ValueMap{{"id", "abc"}}, done, {{"id", "abc"}}, {}},
        {"setUser", Value("abc"), done, {{"id", "abc"}}, {}},
        {"SetUser", ValueMap{{"id", "xyz"}}, MethodNotImplemented{}, {{"id", "abc"}}, {}},
        {"setTag", ValueMap{{"key", "sync_mode"}}, done, {{"id", "abc"}}, {}},
        {"setTag", ValueMap{{"key", "sync_mode"}, {"value", 1}}, done, {{"id", "abc"}}, {}},
        {"setTag",
         ValueMap{{"key", "sync_mode"}, {"value", "powersync"}},
         done,
         {{"id", "abc"}},
         {{"sync_mode", "powersync"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method + " " + toDebugString(c.arguments));
        EXPECT_EQ(call(c.method, c.arguments), c.reply);
        EXPECT_EQ(reporter.user(), c.user);
        EXPECT_EQ(reporter.tags(), c.tags);
    }
}

// The module may call the channel without knowing whether reporting is on: it gets the same
// success reply, and the reporter keeps neither the user nor the tag.
TEST_F(CrashReportingChannelTest, ReporterOffStillAnswersAndChangesNothing)
{
    InitCrashReporter(""); // the default build setting
    EXPECT_FALSE(CrashReportingStarted());
    CrashReportingChannel channel(m_bridge.hostSide());
    EXPECT_EQ(call("setUser", ValueMap{{"id", "abc"}}), MethodReply(MethodSuccess{}));
    EXPECT_EQ(call("setTag", ValueMap{{"key", "k"}, {"value", "v"}}), MethodReply(MethodSuccess{}));
    EXPECT_TRUE(dazz::crash::nativeCrashReporter().user().empty());
    EXPECT_TRUE(dazz::crash::nativeCrashReporter().tags().empty());
}

TEST_F(CrashReportingChannelTest, HandsTheModuleTheProgramsDsn)
{
    // The channel is made before either start, so getDsn has to look up the DSN at the time of the
    // call instead of keeping one from its construction.
    CrashReportingChannel channel(m_bridge.hostSide());
    for (const std::string &dsn : {m_receiver.dsn(), std::string()}) {
        SCOPED_TRACE(dsn);
        InitCrashReporter(dsn);
        EXPECT_EQ(call("getDsn", {}), MethodReply(MethodSuccess{Value(dsn)}));
        ShutdownCrashReporter();
    }
}

TEST_F(CrashReportingChannelTest, DatabaseFolderIsUnderLocalAppData)
{
    const WString path = GetCrashDatabasePath();
    // The expected value is joined as text because the separators are backslashes even below a
    // data folder written with forward slashes.
    EXPECT_EQ(std::u16string(path), m_dataHome.path().toStdU16String() + u"\\DazzLoom\\Sentry");
}

TEST(NativeCrashReporterTest, CrashRecordIsSentAtTheNextStart)
{
    // The crashing run is this program started again for that statement alone: a forked copy of
    // this process hung at times on a lock that another of its threads held at the fork.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    // the started copy runs this test from the top; it writes its record into this run's folder
    const QByteArray given = qgetenv("DAZZ_TEST_CRASH_FOLDER");
    // The first process finds the variable empty and takes its own folder. The started copy
    // inherits the variable, so it uses the parent's path although it has made a temporary folder
    // of its own.
    const std::string databasePath =
        given.isEmpty() ? folder.path().toStdString() : given.toStdString();
    qputenv("DAZZ_TEST_CRASH_FOLDER", QByteArray::fromStdString(databasePath));
    EnvelopeReceiver receiver;
    dazz::crash::CrashReporterOptions options{
        receiver.dsn(), "dazzloom-windows@1.9.1+125", databasePath};
    // The exit codes separate the ways this can go wrong: 3 means the reporter did not start, 4
    // that the raise returned. KilledBySignal accepts neither, so the statement passes only when
    // the process ends by SIGFPE itself.
    EXPECT_EXIT(
        {
            auto &crashing = dazz::crash::nativeCrashReporter();
            if (crashing.init(options) != 0)
                _exit(3);
            crashing.setUser({{"id", "abc"}});
            std::raise(SIGFPE);
            _exit(4); // not reached: the handler ends the process by the signal
        },
        testing::KilledBySignal(SIGFPE),
        "");
    // Cleared so that running this test again in the same process starts from its own folder.
    qunsetenv("DAZZ_TEST_CRASH_FOLDER");
    GTEST_FLAG_SET(death_test_style, style);

    auto &reporter = dazz::crash::nativeCrashReporter();
    // This start finds the record the crashed process left in the shared folder and sends it to
    // this process's receiver.
    ASSERT_EQ(reporter.init(options), 0);
    reporter.waitForSending();
    reporter.close();
    const auto envelopes = receiver.envelopes();
    ASSERT_EQ(envelopes.size(), 1u);
    // In this test only the crashed process sets the user, so the id must have travelled through
    // the folder along with the record.
    EXPECT_THAT(envelopes[0], HasSubstr("\"id\":\"abc\""));
    // SIGFPE is signal 8, so the number in the text is that of the signal raised above.
    EXPECT_THAT(envelopes[0], HasSubstr("Fatal signal 8"));
    EXPECT_THAT(envelopes[0], HasSubstr("dazzloom-windows@1.9.1+125"));
    // the envelope's header and its event carry the same id, in the one form the service takes
    const std::string header = envelopes[0].substr(0, envelopes[0].find('\n'));
    EXPECT_THAT(header, testing::MatchesRegex("\\{\"event_id\":\"[0-9a-f]{32}\"\\}"));
    // Dropping the first and last character strips the braces: {"event_id":"ab..."} becomes
    // "event_id":"ab...". The search covers only the text after the header, so the header cannot
    // match itself.
    EXPECT_THAT(envelopes[0].substr(header.size()), HasSubstr(header.substr(1, header.size() - 2)));

    // sent once: nothing is left for the start after
    ASSERT_EQ(reporter.init(options), 0);
    reporter.waitForSending();
    reporter.close();
    EXPECT_EQ(receiver.envelopes().size(), 1u);
}

TEST(NativeCrashReporterTest, MalformedDsnLeavesReportingOff)
{
    QTemporaryDir folder;
    // In turn: nothing at all, text that is no address, a scheme other than HTTP, and an address
    // with no key before the host. Each must make init return non-zero, so there is no start to
    // close afterwards.
    for (const std::string dsn : {"", "not a dsn", "ftp://key@host/1", "http://host/1"}) {
        SCOPED_TRACE(dsn);
        EXPECT_NE(dazz::crash::nativeCrashReporter().init({dsn, "r", folder.path().toStdString()}),
                  0);
        EXPECT_FALSE(dazz::crash::nativeCrashReporter().isStarted());
    }
}

namespace {

namespace fs = std::filesystem;

// The smallest record the tests expect to be sent: a signal and a time. The same time comes back
// as the event's timestamp in the damaged-scope test.
constexpr const char *kValidRecord = R"({"signal":11,"time":1765950000})";

// Binary mode keeps the bytes exactly as given, which the later comparison with the set-aside file
// needs. The stream closes on return, so the file is whole before the reporter starts.
void writeCrashFolderFile(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A missing file reads as empty text too, so for the empty record only a separate check that the
// file exists shows it was kept.
std::string crashFolderFileText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The event of an envelope: its third line.
nlohmann::json eventOf(const std::string &envelope)
{
    // Skips the first two lines and parses the rest as one JSON value. A closing line break is
    // allowed as white space; anything else after the event makes the parse throw and the test
    // fail.
    const std::size_t first = envelope.find('\n');
    const std::size_t second = envelope.find('\n', first + 1);
    return nlohmann::json::parse(envelope.substr(second + 1));
}

// Starts the reporter on `folder` once, as the host does at a start, and waits for its sending.
void startOnce(const EnvelopeReceiver &receiver, const fs::path &folder)
{
    auto &reporter = dazz::crash::nativeCrashReporter();
    // A failed ASSERT leaves only this helper, not the calling test, which then fails on its own
    // count of envelopes.
    ASSERT_EQ(reporter.init({receiver.dsn(), "dazzloom-windows@1.9.1+125", folder}), 0);
    reporter.waitForSending();
    reporter.close();
}

} // namespace

// A record the crash handler did not write whole, or that another program left in the folder,
// is never fatal: it is put aside as it was, sent neither now nor at a later start, and the
// records beside it are sent as ever.
TEST(NativeCrashReporterTest, DamagedOrForeignRecordsAreSetAsideAndNeverSent)
{
    struct Case
    {
        const char *what;
        std::string text;
    };

    // Some limits behind the rows: 4294967296 is 2 to the power 32, one more than 32 bits hold,
    // and 1e400 is beyond the largest double, about 1.8e308. The huge record is well-formed JSON
    // with a valid signal and time, so its size of over 8 MiB is the sole reason to refuse it. The
    // 100000 open brackets would exhaust the stack of a parser that recurses without a limit.
    const Case cases[] = {
        {"signal and time as text", R"({"signal":"11","time":"soon"})"},
        {"signal as a fraction", R"({"signal":11.5,"time":1})"},
        {"negative signal", R"({"signal":-11,"time":1})"},
        {"no such signal", R"({"signal":4096,"time":1})"},
        {"signal as a list", R"({"signal":[11],"time":1})"},
        {"exception code as text", R"({"exception":"0xC0000005","time":1})"},
        {"exception code past 32 bits", R"({"exception":4294967296,"time":1})"},
        {"no time", R"({"signal":11})"},
        {"time as text", R"({"signal":11,"time":"1765950000"})"},
        {"negative time", R"({"signal":11,"time":-5})"},
        {"time past any number", R"({"signal":11,"time":1e400})"},
        {"neither signal nor exception", R"({"time":1})"},
        {"a list", "[11,1765950000]"},
        {"a number", "11"},
        {"null", "null"},
        {"cut short", R"({"signal":11,"ti)"},
        {"empty", ""},
        {"not UTF-8", "{\"signal\":11,\"time\":1,\"note\":\"\xff\xfe\"}"},
        {"nested past any depth", std::string(100000, '[')},
        {"huge", R"({"signal":11,"time":1,"pad":")" + std::string(8 << 20, 'x') + "\"}"},
    };
    // The name of a record file without its extension is the event id, so each id has the 32 hex
    // digits an envelope needs.
    const std::string damagedId = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    const std::string validId = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temporary;
        const fs::path folder = temporary.path().toStdString();
        writeCrashFolderFile(folder / (damagedId + ".crash"), c.text);
        writeCrashFolderFile(folder / (validId + ".crash"), kValidRecord);
        EnvelopeReceiver receiver;

        startOnce(receiver, folder);
        const auto envelopes = receiver.envelopes();
        // Exactly one: none would mean the damaged record stopped its neighbour, two that it was
        // sent as well.
        ASSERT_EQ(envelopes.size(), 1u);
        EXPECT_EQ(eventOf(envelopes[0]).value("event_id", ""), validId);
        EXPECT_FALSE(fs::exists(folder / (damagedId + ".crash")));
        // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of up to 8 MiB.
        EXPECT_TRUE(crashFolderFileText(folder / (damagedId + ".damaged")) == c.text);

        // the next start finds nothing to send
        startOnce(receiver, folder);
        // The receiver is the same for both starts, so an unchanged count means the second start
        // sent nothing.
        EXPECT_EQ(receiver.envelopes().size(), 1u);
        EXPECT_TRUE(fs::exists(folder / (damagedId + ".damaged")));
    }
}

// The scope beside the records was written by an earlier run that may have been cut short:
// what is not text is left out of the report, and the record is sent all the same.
TEST(NativeCrashReporterTest, DamagedScopeStillSendsTheRecord)
{
    struct Case
    {
        const char *what;
        std::string scope;
        nlohmann::json user; // null: no user in the event
        std::string release;
    };

    // Must equal the release startOnce() passes to init: the event falls back to it when the scope
    // gives no usable one.
    const std::string built = "dazzloom-windows@1.9.1+125";
    // Damage is handled entry by entry where the scope can be read: {"id":"abc","age":5} keeps the
    // id and drops the age. A scope that is cut short, is no object or is too large counts as
    // absent as a whole, even when, like the huge one, it is well-formed.
    const Case cases[] = {
        {"whole",
         R"({"release":"r1","user":{"id":"abc"},"tags":{"sync_mode":"powersync"}})",
         {{"id", "abc"}},
         "r1"},
        {"wrong types", R"({"release":5,"user":[1],"tags":"x"})", nullptr, built},
        {"some entries not text",
         R"({"user":{"id":"abc","age":5},"tags":{"n":null}})",
         {{"id", "abc"}},
         built},
        {"a list", "[1,2]", nullptr, built},
        {"text", R"("scope")", nullptr, built},
        {"cut short", R"({"release":"r1","user":{"id":"ab)", nullptr, built},
        {"huge", R"({"release":")" + std::string(8 << 20, 'r') + "\"}", nullptr, built},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temporary;
        const fs::path folder = temporary.path().toStdString();
        writeCrashFolderFile(folder / "scope.json", c.scope);
        writeCrashFolderFile(folder / "cccccccccccccccccccccccccccccccc.crash", kValidRecord);
        EnvelopeReceiver receiver;

        startOnce(receiver, folder);
        const auto envelopes = receiver.envelopes();
        ASSERT_EQ(envelopes.size(), 1u);
        const nlohmann::json event = eventOf(envelopes[0]);
        EXPECT_EQ(event.value("release", ""), c.release);
        // An event without a user is turned into JSON null, so both outcomes compare against the
        // one field of the case.
        EXPECT_EQ(event.contains("user") ? event["user"] : nlohmann::json(), c.user);
        EXPECT_EQ(event.value("timestamp", 0), 1765950000);
    }
}
