/*
 * Keeps at most one object per type, either handed in ready-made or built by a factory on the
 * first resolve(). Both ways of registering go through claim(), which rejects a type already
 * present. Each object is appended to m_creationOrder once it exists, and releaseAll() walks that
 * list backwards, running the optional release action before dropping the store's reference.
 * Misuse is reported by throwing ServiceRegistryError.
 */
#include "utils/typed_store.h"

#include <cstdlib>

#include <cxxabi.h>

#include "utils/logger.h"
#include "utils/service_registry.h"

using namespace Qt::StringLiterals;

namespace dazz::detail {

QString typeDisplayName(std::type_index type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Falls back to the raw type name when demangling fails, so an error message still names the
    // type.
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled); // NOLINT(cppcoreguidelines-no-malloc): allocated by the demangler
    return name;
}

TypedStore::TypedStore(QString kind)
    : m_kind(std::move(kind))
{}

TypedStore::~TypedStore()
{
    // Destroying the map alone would skip the release actions and the reverse order.
    releaseAll();
}

TypedStore::Entry &TypedStore::claim(const std::type_info &type)
{
    const auto [it, inserted] = m_entries.try_emplace(std::type_index(type));
    if (!inserted)
        throw ServiceRegistryError(u"%1 registered twice: %2"_s.arg(m_kind, typeDisplayName(type)));
    return it->second;
}

void TypedStore::add(const std::type_info &type, Factory factory, Release release)
{
    Q_ASSERT(factory);
    Entry &entry = claim(type);
    entry.factory = std::move(factory);
    entry.release = std::move(release);
}

void TypedStore::addInstance(const std::type_info &type,
                             std::shared_ptr<void> instance,
                             Release release)
{
    // Checked before claim(), so a rejected null leaves the type free to be registered.
    if (!instance)
        throw ServiceRegistryError(u"null %1 registered: %2"_s.arg(m_kind, typeDisplayName(type)));
    Entry &entry = claim(type);
    entry.instance = std::move(instance);
    entry.release = std::move(release);
    m_creationOrder.emplace_back(type);
}

bool TypedStore::contains(const std::type_info &type) const
{
    return m_entries.contains(std::type_index(type));
}

// False for a type whose factory has not yet run, where contains() is already true.
bool TypedStore::isCreated(const std::type_info &type) const
{
    const auto it = m_entries.find(std::type_index(type));
    return it != m_entries.end() && it->second.instance;
}

void *TypedStore::resolve(const std::type_info &type)
{
    const auto it = m_entries.find(std::type_index(type));
    if (it == m_entries.end()) {
        const QString message = u"no %1 registered: %2"_s.arg(m_kind, typeDisplayName(type));
        logger().error(message);
        throw ServiceRegistryError(message);
    }
    Entry &entry = it->second;
    if (entry.instance)
        return entry.instance.get();
    // Reached when a factory asks for its own type, directly or through another factory; without
    // the flag the calls would recurse without end.
    if (entry.creating) {
        throw ServiceRegistryError(
            u"%1 needs itself while being created: %2"_s.arg(m_kind, typeDisplayName(type)));
    }
    entry.creating = true;
    std::shared_ptr<void> made;
    try {
        made = entry.factory();
    } catch (...) {
        // Cleared so that a later resolve() runs the factory again instead of reporting a cycle.
        entry.creating = false;
        throw;
    }
    entry.creating = false;
    if (!made)
        throw ServiceRegistryError(u"factory made no %1: %2"_s.arg(m_kind, typeDisplayName(type)));
    // the factory may have created its dependencies meanwhile; they come first in the order
    entry.instance = std::move(made);
    m_creationOrder.emplace_back(type);
    return entry.instance.get();
}

void TypedStore::releaseAll()
{
    // If A's factory resolved B, the order is B, A, so A is released while B still exists. Reading
    // the back afresh each round also covers objects created by a release action.
    while (!m_creationOrder.empty()) {
        const std::type_index type = m_creationOrder.back();
        m_creationOrder.pop_back();
        const auto it = m_entries.find(type);
        if (it == m_entries.end() || !it->second.instance)
            continue;
        // taken out first so a release action that looks the object up finds it gone
        std::shared_ptr<void> instance = std::move(it->second.instance);
        if (it->second.release) {
            try {
                it->second.release(instance.get());
            } catch (const std::exception &e) {
                logger().error(u"release of %1 failed: %2: %3"_s.arg(
                    m_kind, typeDisplayName(type), describeException(e)));
            }
        }
        instance.reset();
    }
}

void TypedStore::clear()
{
    releaseAll();
    m_entries.clear();
}

} // namespace dazz::detail
