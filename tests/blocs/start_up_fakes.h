/*
 * Fakes with scripted behaviour for what start-up depends on: the account, the local database, the
 * access gate, analytics and crash reports. The account, database and gate write to one log owned
 * by the test, so the order of calls across all three can be checked as a single list, and their
 * delays run on a shared fake clock. The database asks the account whether somebody is signed in
 * before it empties its queue, and the account notes the stored e-mail when signing out. These
 * fakes keep references, so the clock, log, preferences and account must outlive them.
 */
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include <QStringList>

#include "blocs/initial_state.h"
#include "blocs/start_up_ports.h"
#include "fake_clock.h"
#include "repos/user_repository.h"
#include "services/analytics_sink.h"
#include "utils/crash_reporter.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/error.h"

namespace dazz {

// Readable states in failure messages.
inline void PrintTo(const InitialState &state, std::ostream *os)
{
    // GoogleTest finds PrintTo by argument-dependent lookup, so the function has to stay in the
    // namespace of the state types and not move into test.
    std::visit(
        [os](const auto &s) {
            using S = std::decay_t<decltype(s)>;
            // The final else takes whatever is left and reads userId, so a further state without
            // that member fails to compile here instead of being printed as complete.
            if constexpr (std::is_same_v<S, InitialLoading>)
                *os << "loading(" << (s.type == LoadingType::General ? "general" : "deletion")
                    << ")";
            else if constexpr (std::is_same_v<S, InitialError>)
                *os << "error(" << s.message.toStdString() << ")";
            else if constexpr (std::is_same_v<S, SignInRequired>)
                *os << "signIn(" << s.email.value_or(QStringLiteral("-")).toStdString() << ")";
            else if constexpr (std::is_same_v<S, DesktopAccessRequired>)
                *os << "access(" << s.email.toStdString() << ")";
            else
                *os << "complete(" << s.userId.toStdString() << ")";
        },
        state);
}

namespace test {

// Waits on the fake clock; a zero delay completes at once.
inline QCoro::Task<> fakeDelay(FakeClock &clock, std::chrono::milliseconds delay)
{
    // A zero or negative delay skips the wait, so the coroutine ends without the test having to
    // advance the clock.
    if (delay > std::chrono::milliseconds::zero())
        co_await clock.sleep(delay);
}

// Derives the address from the uid: "u1" gets the local part "u1" at example.com. createAccount
// goes the other way and takes the uid from the address.
inline AuthUser registeredUser(const QString &uid)
{
    return AuthUser{uid, uid + QStringLiteral("@example.com"), false, {QStringLiteral("password")}};
}

// The signed-in account, scripted by the test; every call lands in the shared log.
class FakeAccount final : public StartUpAccount
{
public:
    FakeAccount(FakeClock &clock, QStringList &log, const DazzSharedPreferences &preferences)
        : m_clock(clock)
        , m_log(log)
        , m_preferences(preferences)
    {}

    // Assigning this directly changes what the getters answer without telling the listeners;
    // changeUser does both.
    std::optional<AuthUser> user;
    std::map<QString, AuthUser> accounts; // by e-mail, for signIn
    std::chrono::milliseconds signInDelay{0};
    bool failSignOut = false;
    bool failDeletion = false;

    // A change of the signed-in user, as the service reports it.
    void changeUser(std::optional<AuthUser> next)
    {
        // The user is stored before the stream is told, so a listener that asks currentUser() in
        // turn finds the new value.
        user = std::move(next);
        m_stream.add(user);
    }

    std::optional<AuthUser> currentUser() const override { return user; }

    Subscription
    listenUserStream(std::function<void(const std::optional<AuthUser> &)> listener) override
    {
        return m_stream.listen(std::move(listener));
    }

    std::optional<AuthUser> fetchLoggedInUser() const override { return user; }

    QCoro::Task<std::optional<AuthUser>> signIn(QString email, QString password) override
    {
        static_cast<void>(password);
        m_log.append(QStringLiteral("auth.signIn"));
        co_await fakeDelay(m_clock, signInDelay);
        // The lookup comes after the delay, so entries added to accounts while the sign-in is
        // waiting still count. The password plays no part; an unknown address is what makes a
        // sign-in fail.
        const auto found = accounts.find(email);
        if (found == accounts.end())
            throw AuthException(QStringLiteral("invalid-credential"));
        // The stream gets the user before the caller gets its result, so start-up can meet the
        // same user by both routes.
        changeUser(found->second);
        co_return found->second;
    }

    QCoro::Task<AuthUser> createAccount(QString email, QString password) override
    {
        static_cast<void>(password);
        m_log.append(QStringLiteral("auth.createAccount"));
        // Two addresses with the same part before the @ get the same uid. The new account is not
        // added to accounts, so a later signIn with it throws unless the test adds it.
        AuthUser created = registeredUser(email.section(u'@', 0, 0));
        created.email = email;
        changeUser(created);
        co_return created;
    }

    QCoro::Task<> signOut() override
    {
        // Logs the e-mail stored at this moment, which shows whether the preferences were cleared
        // before the sign-out ("none") or not.
        m_log.append(QStringLiteral("auth.signOut email=")
                     + m_preferences.signedInEmail().value_or(QStringLiteral("none")));
        // The attempt is logged even when it fails, while the user stays signed in and the stream
        // stays silent.
        if (failSignOut)
            throw AuthException(QStringLiteral("network-request-failed"));
        changeUser(std::nullopt);
        co_return;
    }

    QCoro::Task<> deleteAccount() override
    {
        m_log.append(QStringLiteral("auth.deleteAccount"));
        if (failDeletion)
            throw AccountDeletionException(QStringLiteral("status 500"));
        // The user is left in place and no change is announced; clearing it takes a signOut or a
        // changeUser from the test.
        co_return;
    }

    QCoro::Task<> validateUserExistsRemoteAndLogoutIfNot() override { co_return; }

private:
    FakeClock &m_clock;
    QStringList &m_log;
    const DazzSharedPreferences &m_preferences;
    Subject<std::optional<AuthUser>> m_stream;
};

// The user's local database; uploads go through only while somebody is signed in.
class FakeDatabase final : public StartUpDatabase
{
public:
    enum class FirstSync
    {
        Done,
        Fails,
        Never, // the service gives up after 180 s
    };

    FakeDatabase(FakeClock &clock, QStringList &log, const FakeAccount &account)
        : m_clock(clock)
        , m_log(log)
        , m_account(account)
    {}

    std::map<QString, std::chrono::milliseconds> openDelays; // by user id
    std::optional<QString> failOpen;                         // message
    FirstSync firstSync = FirstSync::Done;
    std::int64_t queuedWrites = 0;
    bool failDelete = false;
    std::optional<QString> openUser;

    bool isOpen() const override { return openUser.has_value(); }

    QCoro::Task<> open(QString userId) override
    {
        m_log.append(QStringLiteral("db.open ") + userId);
        const auto delay = openDelays.find(userId);
        // The wait lies between the "db.open" and "db.opened" entries, so another call made
        // meanwhile shows up between them in the log.
        co_await fakeDelay(
            m_clock, delay == openDelays.end() ? std::chrono::milliseconds(0) : delay->second);
        // Checked before openUser changes, so a failed open leaves the earlier user's database
        // open and logs no "db.opened".
        if (failOpen)
            throw Error(*failOpen);
        // Makes a missing close visible: opening "b" while "a" is open logs "db.replaced a".
        // Opening the same user again logs no replacement.
        if (openUser && openUser != userId)
            m_log.append(QStringLiteral("db.replaced ") + *openUser);
        openUser = userId;
        m_log.append(QStringLiteral("db.opened ") + userId);
    }

    QCoro::Task<> waitForFirstSync() override
    {
        m_log.append(QStringLiteral("db.firstSync"));
        switch (firstSync) {
        case FirstSync::Done:
            break;
        case FirstSync::Fails:
            throw Error(QStringLiteral("download failed: http=503"));
        case FirstSync::Never:
            // The wait is on the fake clock, so the timeout appears once the test has moved the
            // clock on by 180 s.
            co_await m_clock.sleep(std::chrono::seconds(180));
            throw TimeoutError(QStringLiteral("first sync"), std::chrono::seconds(180));
        }
    }

    QCoro::Task<std::int64_t> drainUploadQueue() override
    {
        // the connector fails every upload once nobody is signed in
        if (m_account.user)
            queuedWrites = 0;
        // Logs what remains after the attempt. With 3 queued writes the entry says left=0 while a
        // user is signed in, but left=3 after the sign-out, so a drain that comes too late shows
        // in the log.
        m_log.append(QStringLiteral("db.drain left=%1").arg(queuedWrites));
        co_return queuedWrites;
    }

    QCoro::Task<> close() override
    {
        // Logged before the reset, which would lose the name of the closed user.
        m_log.append(QStringLiteral("db.close ") + openUser.value_or(QStringLiteral("none")));
        openUser.reset();
        co_return;
    }

    QCoro::Task<> deleteLocalDatabase(QString userId) override
    {
        m_log.append(QStringLiteral("db.delete ") + userId);
        // Deleting another user's database leaves the open one alone. The reset comes before the
        // failure, so a failed deletion of the open database still leaves isOpen() false.
        if (openUser == userId)
            openUser.reset();
        if (failDelete)
            throw Error(QStringLiteral("could not remove the database file"));
        co_return;
    }

private:
    FakeClock &m_clock;
    QStringList &m_log;
    const FakeAccount &m_account;
};

// The early-access list: admits everyone unless told otherwise.
class FakeAccessGate final : public StartUpAccessGate
{
public:
    FakeAccessGate(FakeClock &clock, QStringList &log)
        : m_clock(clock)
        , m_log(log)
    {}

    std::map<QString, DesktopAccessDecision> decisions;  // by user id
    std::map<QString, std::chrono::milliseconds> delays; // by user id
    DesktopAccess requestAnswer = DesktopAccess::Requested;

    QCoro::Task<DesktopAccessDecision> decide(AuthUser user) override
    {
        m_log.append(QStringLiteral("gate.decide ") + user.uid);
        const auto delay = delays.find(user.uid);
        co_await fakeDelay(m_clock,
                           delay == delays.end() ? std::chrono::milliseconds(0) : delay->second);
        // Read after the delay, so a decision changed during the wait is the one returned.
        const auto found = decisions.find(user.uid);
        co_return found == decisions.end() ? DesktopAccessDecision{true, DesktopAccess::Allowed}
                                           : found->second;
    }

    QCoro::Task<DesktopAccess> requestAccess(AuthUser user, QString appVersion) override
    {
        m_log.append(QStringLiteral("gate.request ") + user.uid + u' ' + appVersion);
        // Only an Allowed answer is remembered, and later decide() calls for this user then admit
        // them. After other answers decide() goes on as before.
        if (requestAnswer == DesktopAccess::Allowed)
            decisions[user.uid] = DesktopAccessDecision{true, DesktopAccess::Allowed};
        co_return requestAnswer;
    }

private:
    FakeClock &m_clock;
    QStringList &m_log;
};

// Keeps every analytics event.
class RecordingSink final : public AnalyticsSink
{
public:
    // Kept in order of arrival and open to the tests, which clear it to drop the events of their
    // set-up.
    std::vector<std::pair<QString, AnalyticsParameters>> events;

    void start() override {}

    void track(QString name, AnalyticsParameters parameters) override
    {
        events.emplace_back(std::move(name), std::move(parameters));
    }

    QCoro::Task<> flush() override { co_return; }

    QStringList names() const
    {
        QStringList result;
        for (const auto &event : events)
            result.append(event.first);
        return result;
    }

    // The parameters of the only event named `name`; fails the test otherwise.
    AnalyticsParameters only(const QString &name) const
    {
        std::optional<AnalyticsParameters> found;
        int count = 0;
        for (const auto &event : events) {
            if (event.first == name) {
                found = event.second;
                ++count;
            }
        }
        // EXPECT_EQ does not end the test, so a value is still needed below: empty parameters when
        // no event matched, those of the last match when several did.
        EXPECT_EQ(count, 1) << name.toStdString();
        return found.value_or(AnalyticsParameters{});
    }
};

// Keeps the reports and tags the start-up sends.
class RecordingCrashReporter final : public CrashReporter
{
public:
    QStringList reasons;
    std::map<QString, QString> tags;

    void recordError(QString error, QString stackTrace, QString reason) override
    {
        static_cast<void>(error);
        static_cast<void>(stackTrace);
        // Only the reason is kept, so tests cannot tell two reports with the same reason apart.
        reasons.append(reason);
    }

    // A key set twice keeps its last value.
    void setCustomKey(QString key, QString value) override { tags[key] = value; }
};

} // namespace test
} // namespace dazz
