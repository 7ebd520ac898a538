#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dazz::engine {

class BinaryMessenger;
class View;

// Offered the top-level window's messages (window, message, wparam, lparam); a result consumes
// the message.
using TopLevelWindowMessageDelegate = std::function<std::optional<std::intptr_t>(
    void *window, unsigned int message, std::uintptr_t wparam, std::intptr_t lparam)>;

// What one plugin gets from the engine: the host side's messenger, the view, top-level window
// messages, and a place to publish the C++ interface through which the module reaches it.
// Owned by the PluginRegistry; lives as long as the engine. Engine thread only.
class PluginRegistrar
{
public:
    PluginRegistrar(std::string pluginName, BinaryMessenger &messenger, View *view);
    PluginRegistrar(const PluginRegistrar &) = delete;
    PluginRegistrar &operator=(const PluginRegistrar &) = delete;

    const std::string &pluginName() const { return m_pluginName; }

    BinaryMessenger &messenger() { return m_messenger; }

    // Null only for a registry made without an engine (tests).
    View *view() { return m_view; }

    // `Api::kApiName` names the interface, so that the module finds it by the same header.
    template <typename Api>
    void publishApi(std::shared_ptr<Api> api)
    {
        m_apiName = Api::kApiName;
        m_api = std::move(api);
    }

    // The published interface; null when none was published or it is another interface.
    template <typename Api>
    std::shared_ptr<Api> api() const
    {
        if (!m_api || m_apiName != Api::kApiName)
            return nullptr;
        return std::static_pointer_cast<Api>(m_api);
    }

    // Returns an id for removeTopLevelWindowMessageDelegate().
    int addTopLevelWindowMessageDelegate(TopLevelWindowMessageDelegate delegate);
    void removeTopLevelWindowMessageDelegate(int id);

private:
    friend class PluginRegistry;

    std::string m_pluginName;
    BinaryMessenger &m_messenger;
    View *m_view;
    std::string m_apiName;
    std::shared_ptr<void> m_api;
    std::vector<std::pair<int, TopLevelWindowMessageDelegate>> m_delegates;
    int m_nextDelegateId = 1;
};

// The engine's plugins by name: one registrar per name, made on first request. Engine thread.
class PluginRegistry
{
public:
    PluginRegistry(BinaryMessenger &messenger, View *view);
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry &) = delete;
    PluginRegistry &operator=(const PluginRegistry &) = delete;

    PluginRegistrar &registrarForPlugin(const std::string &pluginName);
    // Null when no plugin of that name was registered.
    PluginRegistrar *findRegistrar(const std::string &pluginName) const;

    template <typename Api>
    std::shared_ptr<Api> api(const std::string &pluginName) const
    {
        const PluginRegistrar *registrar = findRegistrar(pluginName);
        return registrar ? registrar->api<Api>() : nullptr;
    }

    // Offers a top-level window message to the plugins' delegates in the order they were added;
    // the first result wins.
    std::optional<std::intptr_t> handleTopLevelWindowMessage(void *window,
                                                             unsigned int message,
                                                             std::uintptr_t wparam,
                                                             std::intptr_t lparam);

private:
    BinaryMessenger &m_messenger;
    View *m_view;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> m_registrars;
    std::vector<PluginRegistrar *> m_order; // registrars in the order plugins registered
};

} // namespace dazz::engine
