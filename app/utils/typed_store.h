#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <QString>

namespace dazz::detail {

// Readable C++ name of a type, for error messages.
QString typeDisplayName(std::type_index type);

// Objects keyed by type, each made by its factory on first use and released in reverse order of
// creation. The engine of ServiceRegistry and UserScope; not meant for direct use.
// Throws ServiceRegistryError on a missing or duplicate registration and on a factory that needs
// its own type.
class TypedStore
{
public:
    using Factory = std::function<std::shared_ptr<void>()>;
    using Release = std::function<void(void *)>;

    // `kind` names the objects in error messages ("service", "per-user object").
    explicit TypedStore(QString kind);
    TypedStore(const TypedStore &) = delete;
    TypedStore &operator=(const TypedStore &) = delete;
    ~TypedStore();

    void add(const std::type_info &type, Factory factory, Release release);
    void addInstance(const std::type_info &type, std::shared_ptr<void> instance, Release release);
    bool contains(const std::type_info &type) const;
    bool isCreated(const std::type_info &type) const;
    void *resolve(const std::type_info &type);

    // Releases what was created, the last first: the release action, then the destructor.
    // A failing release action is logged and the rest still released. Registrations stay.
    void releaseAll();
    void clear();

private:
    struct Entry
    {
        Factory factory;
        Release release;
        std::shared_ptr<void> instance;
        bool creating = false;
    };

    Entry &claim(const std::type_info &type);

    QString m_kind;
    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_creationOrder;
};

} // namespace dazz::detail
