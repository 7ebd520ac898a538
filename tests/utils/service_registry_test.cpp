/*
 * Checks the two object containers, ServiceRegistry and UserScope, by the order in which objects
 * are created, released and destroyed. The test objects append short events to a Journal, and the
 * tests compare the whole list, so an extra, lost or misplaced step fails. Objects are made on the
 * first get, not at registration, and a scope takes them down in reverse order of creation. The
 * journal is declared before the container in each test because destructors still write to it
 * while the container goes away.
 */
#include "utils/service_registry.h"

#include <gmock/gmock.h>

#include <QStringList>

#include "log_capture.h"
#include "utils/user_scope.h"

using namespace dazz;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Writes its life events to a shared journal so tests can read the order.
struct Journal
{
    QStringList events;
};

// The virtual destructor lets an owner that holds only a Greeter pointer run ~EnglishGreeter,
// which is what writes the journal entry.
class Greeter
{
public:
    virtual ~Greeter() = default;
    virtual QString greet() const = 0;
};

class EnglishGreeter final : public Greeter
{
public:
    // The journal may be null, and then destruction leaves no entry. Otherwise it must outlive the
    // greeter, which writes to it last.
    explicit EnglishGreeter(Journal *journal = nullptr)
        : m_journal(journal)
    {}

    ~EnglishGreeter() override
    {
        if (m_journal)
            m_journal->events.append(u"~greeter"_s);
    }

    QString greet() const override { return u"hello"_s; }

private:
    Journal *m_journal;
};

// A per-user object that records its creation, release action and destruction.
template <int N>
class Tracked
{
public:
    // N marks the events of each type: Tracked<1> writes new1, dispose1 and ~1. The journal is
    // held by reference and must outlive the object.
    explicit Tracked(Journal &journal)
        : m_journal(journal)
    {
        m_journal.events.append(u"new%1"_s.arg(N));
    }

    // A copy would add a ~N without a matching newN and spoil the order the tests compare.
    Tracked(const Tracked &) = delete;
    Tracked &operator=(const Tracked &) = delete;

    ~Tracked() { m_journal.events.append(u"~%1"_s.arg(N)); }

    void dispose() { m_journal.events.append(u"dispose%1"_s.arg(N)); }

private:
    Journal &m_journal;
};

using Repo = Tracked<1>;
using Prefs = Tracked<2>;
using Bloc = Tracked<3>;

// Without withDispose the release function stays empty, and the scope must then destroy the object
// without calling anything first. The factory keeps a reference to the journal and runs later, on
// the first get.
template <typename T>
void registerTracked(UserScope &scope, Journal &journal, bool withDispose = true)
{
    std::function<void(T &)> release;
    if (withDispose)
        release = [](T &object) { object.dispose(); };
    scope.registerFactory<T>([&journal](UserScope &) { return std::make_unique<T>(journal); },
                             std::move(release));
}

} // namespace

// The key is the type named at registration, not the type of the object, so the same greeter is
// found as Greeter but not as EnglishGreeter.
TEST(ServiceRegistryTest, GetsWhatWasRegisteredUnderItsInterface)
{
    ServiceRegistry registry;
    EXPECT_FALSE(registry.isRegistered<Greeter>());
    registry.registerService<Greeter>(std::make_unique<EnglishGreeter>());
    EXPECT_TRUE(registry.isRegistered<Greeter>());
    EXPECT_FALSE(registry.isRegistered<EnglishGreeter>());
    EXPECT_EQ(registry.get<Greeter>().greet(), u"hello"_s);
    // Both calls must return the one stored object, not a new one each time.
    EXPECT_EQ(&registry.get<Greeter>(), &registry.get<Greeter>());
}

TEST(ServiceRegistryTest, MissingServiceThrowsAndLogsItsName)
{
    test::LogCapture log;
    ServiceRegistry registry;
    try {
        registry.get<Greeter>();
        FAIL() << "no exception";
    } catch (const ServiceRegistryError &e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("Greeter"));
    }
    // Stops the test before front() is called on an empty list. Exactly one message is expected
    // for one failed get.
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_THAT(log.errors().front().toStdString(), HasSubstr("Greeter"));
}

// A taken type refuses a second service and a factory alike, so neither way can replace an object
// others may already hold a reference to.
TEST(ServiceRegistryTest, RefusesASecondRegistrationOfOneType)
{
    ServiceRegistry registry;
    registry.registerService<Greeter>(std::make_unique<EnglishGreeter>());
    EXPECT_THROW(registry.registerService<Greeter>(std::make_unique<EnglishGreeter>()),
                 ServiceRegistryError);
    EXPECT_THROW(
        registry.registerFactory<Greeter>([] { return std::make_unique<EnglishGreeter>(); }),
        ServiceRegistryError);
    // EnglishGreeter is still free as a key here, so it is the null pointer that is refused.
    EXPECT_THROW(registry.registerService<EnglishGreeter>(nullptr), ServiceRegistryError);
}

TEST(ServiceRegistryTest, FactoryRunsOnceOnFirstUseAndResetReleases)
{
    Journal journal;
    int made = 0;
    ServiceRegistry registry;
    registry.registerFactory<Greeter>([&] {
        ++made;
        return std::make_unique<EnglishGreeter>(&journal);
    });
    // Registering alone must not run the factory.
    EXPECT_EQ(made, 0);
    registry.get<Greeter>();
    registry.get<Greeter>();
    EXPECT_EQ(made, 1);
    // Reset destroys the object and forgets the registration as well, so a later get would not
    // bring it back.
    registry.reset();
    EXPECT_THAT(journal.events, ElementsAre(u"~greeter"_s));
    EXPECT_FALSE(registry.isRegistered<Greeter>());
}

TEST(UserScopeTest, CreatesOnFirstUseAndReleasesInReverseOrderOfCreation)
{
    Journal journal;
    {
        UserScope scope(u"user-1"_s);
        registerTracked<Repo>(scope, journal);
        // Registered without a release function, which is why ~2 stands below with no dispose2
        // before it.
        registerTracked<Prefs>(scope, journal, false);
        registerTracked<Bloc>(scope, journal);
        EXPECT_TRUE(journal.events.isEmpty());

        // created in an order unlike the registration order
        scope.get<Prefs>();
        scope.get<Bloc>();
        scope.get<Repo>();
        // Already created, so this adds no event and does not change its place in the release
        // order.
        scope.get<Bloc>();
        EXPECT_THAT(journal.events, ElementsAre(u"new2"_s, u"new3"_s, u"new1"_s));
        journal.events.clear();
    }
    // Creation ran 2, 3, 1, so release runs 1, 3, 2. Each object is disposed and destroyed before
    // the next one is touched, not all disposed first.
    EXPECT_THAT(journal.events,
                ElementsAre(u"dispose1"_s, u"~1"_s, u"dispose3"_s, u"~3"_s, u"~2"_s));
}

// The bloc is asked for first, but its factory fetches the repository, which is therefore complete
// earlier: new1 comes before new3. Reverse order then releases the bloc while the repository it
// uses is still alive.
TEST(UserScopeTest, DependencyMadeInsideAFactoryOutlivesItsUser)
{
    Journal journal;
    UserScope scope(u"user-1"_s);
    registerTracked<Repo>(scope, journal);
    scope.registerFactory<Bloc>(
        [&journal](UserScope &s) {
            s.get<Repo>(); // the bloc reads the repository
            return std::make_unique<Bloc>(journal);
        },
        [](Bloc &bloc) { bloc.dispose(); });

    scope.get<Bloc>();
    EXPECT_THAT(journal.events, ElementsAre(u"new1"_s, u"new3"_s));
    journal.events.clear();
    // Releases at once, without waiting for the destructor of the scope.
    scope.end();
    EXPECT_THAT(journal.events, ElementsAre(u"dispose3"_s, u"~3"_s, u"dispose1"_s, u"~1"_s));
}

// Ending a scope must not create an object just to release it, so the unused repository leaves no
// event at all.
TEST(UserScopeTest, NeverUsedObjectsAreNotCreatedOrReleased)
{
    Journal journal;
    {
        UserScope scope(u"user-1"_s);
        registerTracked<Repo>(scope, journal);
        registerTracked<Bloc>(scope, journal);
        scope.get<Bloc>();
        EXPECT_TRUE(scope.isCreated<Bloc>());
        EXPECT_FALSE(scope.isCreated<Repo>());
    }
    EXPECT_THAT(journal.events, ElementsAre(u"new3"_s, u"dispose3"_s, u"~3"_s));
}

TEST(UserScopeTest, FailingReleaseIsLoggedAndTheRestStillReleased)
{
    test::LogCapture log;
    Journal journal;
    {
        UserScope scope(u"user-1"_s);
        registerTracked<Repo>(scope, journal);
        // Throws in place of the usual dispose, so no dispose3 appears. The bloc must still be
        // destroyed, and the repository created before it must still get its full release.
        scope.registerFactory<Bloc>(
            [&journal](UserScope &) { return std::make_unique<Bloc>(journal); },
            [](Bloc &) { throw Error(u"close failed"_s); });
        scope.get<Repo>();
        scope.get<Bloc>();
        journal.events.clear();
    }
    EXPECT_THAT(journal.events, ElementsAre(u"~3"_s, u"dispose1"_s, u"~1"_s));
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_THAT(log.errors().front().toStdString(), HasSubstr("close failed"));
}

TEST(UserScopeTest, FailsLoudlyOnMisuse)
{
    Journal journal;
    UserScope scope(u"user-1"_s);
    // Asks for its own type while that type is being made. The scope has to notice this and throw,
    // as the calls would otherwise nest without end.
    scope.registerFactory<Repo>([](UserScope &s) {
        s.get<Repo>();
        return std::unique_ptr<Repo>();
    });
    registerTracked<Bloc>(scope, journal);

    test::LogCapture log;
    EXPECT_THROW(scope.get<Prefs>(), ServiceRegistryError); // never registered
    EXPECT_THROW(scope.get<Repo>(), ServiceRegistryError);  // needs itself
    EXPECT_THROW(registerTracked<Bloc>(scope, journal), ServiceRegistryError);
    scope.end();
    EXPECT_TRUE(scope.hasEnded());
    EXPECT_THROW(scope.get<Bloc>(), ServiceRegistryError); // used after sign-out
    // Nothing was ever created: the bloc was registered but first asked for after the end, when
    // the scope refuses to make it.
    EXPECT_TRUE(journal.events.isEmpty());
}

// An exception from a factory passes through get unchanged and leaves nothing half-registered. The
// type must not stay marked as being made either, or the second get would be taken for one that
// needs itself.
TEST(UserScopeTest, FactoryErrorLeavesTheTypeRetryable)
{
    Journal journal;
    UserScope scope(u"user-1"_s);
    bool fail = true;
    scope.registerFactory<Repo>([&](UserScope &) {
        if (fail)
            throw Error(u"database not open"_s);
        return std::make_unique<Repo>(journal);
    });
    EXPECT_THROW(scope.get<Repo>(), Error);
    EXPECT_FALSE(scope.isCreated<Repo>());
    fail = false;
    scope.get<Repo>();
    EXPECT_TRUE(scope.isCreated<Repo>());
}
