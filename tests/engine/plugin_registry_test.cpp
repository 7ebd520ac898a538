/*
 * Checks the registry through which plugins publish interfaces and receive top-level window
 * messages. The fixture builds one registry over the host side of a message bridge; tests ask it
 * for registrars by plugin name, publish or register through those, and read the effect back
 * through the registry. The test of destruction order builds its own registry in an inner scope,
 * so that the log it inspects outlives it.
 */
#include "engine/plugin_registry.h"

#include <gmock/gmock.h>

#include "engine/message_bridge.h"
#include "greeter_api.h"

using namespace dazz::engine;
using dazz::test::GreeterApi;
using dazz::test::OtherApi;

namespace {

class RegistryGreeter final : public GreeterApi
{
public:
    std::string greet(const std::string &name) override { return "hello " + name; }
};

class PluginRegistryTest : public testing::Test
{
protected:
    MessageBridge m_bridge;
    // Must stay below m_bridge: it is built from the bridge's host side, and reverse destruction
    // then ends the registry first.
    PluginRegistry m_registry{m_bridge.hostSide(), nullptr};
};

// Builds a delegate that answers one message with the given result and declines others with
// nullopt. It counts before it compares, so the counter shows how often the delegate was asked,
// not how often it consumed. The pointer is copied, so the counter must be alive at every call.
TopLevelWindowMessageDelegate consuming(unsigned int message, std::intptr_t result, int *calls)
{
    return
        [=](void *, unsigned int m, std::uintptr_t, std::intptr_t) -> std::optional<std::intptr_t> {
            ++*calls;
            if (m == message)
                return result;
            return std::nullopt;
        };
}

// Records when a plugin's interface is released.
struct Recorder
{
    static constexpr std::string_view kApiName = "dazz.test.recorder/1";
    std::string name;
    std::vector<std::string> *released = nullptr;

    // Needs released to be set before the last owner goes, as the pointer is not checked.
    ~Recorder() { released->push_back(name); }
};

} // namespace

TEST_F(PluginRegistryTest, OneRegistrarPerPluginName)
{
    PluginRegistrar &first = m_registry.registrarForPlugin("file_selector");
    EXPECT_EQ(&m_registry.registrarForPlugin("file_selector"), &first);
    EXPECT_NE(&m_registry.registrarForPlugin("url_launcher"), &first);
    EXPECT_EQ(first.pluginName(), "file_selector");
    EXPECT_EQ(&first.messenger(), &m_bridge.hostSide());
    EXPECT_EQ(m_registry.findRegistrar("file_selector"), &first);
    EXPECT_EQ(m_registry.findRegistrar("share"), nullptr);
}

TEST_F(PluginRegistryTest, ModuleReachesThePublishedInterfaceByName)
{
    m_registry.registrarForPlugin("greeter").publishApi<GreeterApi>(
        std::make_shared<RegistryGreeter>());

    const auto greeter = m_registry.api<GreeterApi>("greeter");
    ASSERT_NE(greeter, nullptr);
    EXPECT_EQ(greeter->greet("Ana"), "hello Ana");
    EXPECT_EQ(m_registry.api<OtherApi>("greeter"), nullptr);     // another interface
    EXPECT_EQ(m_registry.api<GreeterApi>("clipboard"), nullptr); // not registered
    m_registry.registrarForPlugin("empty");
    EXPECT_EQ(m_registry.api<GreeterApi>("empty"), nullptr); // registered, nothing published
}

TEST_F(PluginRegistryTest, TopLevelMessagesGoToDelegatesInRegistrationOrder)
{
    int deepLinkCalls = 0;
    int dropCalls = 0;
    PluginRegistrar &deepLinks = m_registry.registrarForPlugin("deep_links");
    PluginRegistrar &drop = m_registry.registrarForPlugin("drop");
    const int deepLinkId =
        deepLinks.addTopLevelWindowMessageDelegate(consuming(0x004A, 1, &deepLinkCalls));
    drop.addTopLevelWindowMessageDelegate(consuming(0x0233, 0, &dropCalls));

    const struct
    {
        const char *name = nullptr;
        unsigned int message = 0;
        // A result of 0 still means consumed; only nullopt means that nobody took the message.
        std::optional<std::intptr_t> result;
        // Running totals, so the rows depend on their order: 0x004A stops at the first delegate
        // (1, 0), 0x0233 passes it and reaches the second (2, 1), and 0x0010 is declined by both
        // (3, 2).
        int deepLinkCalls = 0;
        int dropCalls = 0;
    } cases[] = {
        {"first delegate consumes", 0x004A, 1, 1, 0},
        {"second delegate consumes", 0x0233, 0, 2, 1},
        {"nobody consumes", 0x0010, std::nullopt, 3, 2},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_registry.handleTopLevelWindowMessage(nullptr, c.message, 0, 0), c.result);
        EXPECT_EQ(deepLinkCalls, c.deepLinkCalls);
        EXPECT_EQ(dropCalls, c.dropCalls);
    }

    deepLinks.removeTopLevelWindowMessageDelegate(deepLinkId);
    EXPECT_EQ(m_registry.handleTopLevelWindowMessage(nullptr, 0x004A, 0, 0), std::nullopt);
    // Still 3 from the loop above, so the removed delegate was not even asked.
    EXPECT_EQ(deepLinkCalls, 3);
}

TEST_F(PluginRegistryTest, PluginsGoInReverseOrderOfRegistration)
{
    std::vector<std::string> released;
    {
        PluginRegistry registry(m_bridge.hostSide(), nullptr);
        // Not in alphabetical order, so reverse registration (b, c, a) differs from reverse
        // sorting (c, b, a).
        for (const char *name : {"a", "c", "b"}) {
            auto recorder = std::make_shared<Recorder>();
            recorder->name = name;
            recorder->released = &released;
            // Moved in, so that no reference stays in the test to delay the release.
            registry.registrarForPlugin(name).publishApi(std::move(recorder));
        }
    }
    EXPECT_EQ(released, (std::vector<std::string>{"b", "c", "a"}));
}
