/*
 * Gives each plugin name one registrar, which holds the plugin's window message delegates, and
 * offers top-level window messages to those delegates. m_registrars owns the registrars by name,
 * while m_order holds plain pointers to them in registration order. The two must stay in step,
 * since both dispatch and teardown walk m_order.
 */
#include "engine/plugin_registry.h"

namespace dazz::engine {

PluginRegistrar::PluginRegistrar(std::string pluginName, BinaryMessenger &messenger, View *view)
    : m_pluginName(std::move(pluginName))
    , m_messenger(messenger)
    , m_view(view)
{}

int PluginRegistrar::addTopLevelWindowMessageDelegate(TopLevelWindowMessageDelegate delegate)
{
    // Ids count up and are not reused after a removal, so an old id cannot hit a newer delegate.
    const int id = m_nextDelegateId++;
    m_delegates.emplace_back(id, std::move(delegate));
    return id;
}

void PluginRegistrar::removeTopLevelWindowMessageDelegate(int id)
{
    std::erase_if(m_delegates, [id](const auto &entry) { return entry.first == id; });
}

PluginRegistry::PluginRegistry(BinaryMessenger &messenger, View *view)
    : m_messenger(messenger)
    , m_view(view)
{}

// Plugins go in reverse order of registration: a later plugin may use an earlier one's API.
PluginRegistry::~PluginRegistry()
{
    while (!m_order.empty()) {
        m_registrars.erase(m_order.back()->pluginName());
        m_order.pop_back();
    }
}

PluginRegistrar &PluginRegistry::registrarForPlugin(const std::string &pluginName)
{
    // operator[] leaves an empty slot for a new name, which is filled below; a repeated name gets
    // the existing registrar and no second entry in m_order.
    auto &slot = m_registrars[pluginName];
    if (!slot) {
        slot = std::make_unique<PluginRegistrar>(pluginName, m_messenger, m_view);
        m_order.push_back(slot.get());
    }
    return *slot;
}

PluginRegistrar *PluginRegistry::findRegistrar(const std::string &pluginName) const
{
    const auto it = m_registrars.find(pluginName);
    return it == m_registrars.end() ? nullptr : it->second.get();
}

std::optional<std::intptr_t> PluginRegistry::handleTopLevelWindowMessage(void *window,
                                                                         unsigned int message,
                                                                         std::uintptr_t wparam,
                                                                         std::intptr_t lparam)
{
    // copies: a delegate may add or remove delegates while it runs
    std::vector<TopLevelWindowMessageDelegate> delegates;
    for (const PluginRegistrar *registrar : m_order) {
        for (const auto &entry : registrar->m_delegates)
            delegates.push_back(entry.second);
    }
    for (const auto &delegate : delegates) {
        // A result of 0 still counts as handled, because the test is whether the optional holds a
        // value; later delegates then do not see the message.
        if (auto result = delegate(window, message, wparam, lparam))
            return result;
    }
    return std::nullopt;
}

} // namespace dazz::engine
